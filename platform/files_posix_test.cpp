#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testsupport.h"

namespace platform {
namespace {

// Only regular files are read, and nothing waits for a named pipe: a folder, a pipe or a device
// in place of a file fails at once with a message that says what it is.
TEST(Files, ReadsOnlyRegularFilesAndNeverWaitsForAPipe) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorplat.XXXXXX").string();
  const std::string dir = platform::testing::MakeTempFolder(pattern.data());
  const std::string pipe = dir + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::pair<std::string, std::string> reads[] = {
      {dir, "It is a folder."}, {pipe, "It is not a regular file."}, {"/dev/zero", "It is not a regular file."}};
  for (const auto& [path, why] : reads) {
    try {
      ReadFileBytes(path);
      ADD_FAILURE() << path;
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + path + "\". " + why);
    }
  }
  // Nobody reads the pipe: it cannot be opened for writing.
  EXPECT_THROW(WriteFileBytes(pipe, "x"), FileError);
  EXPECT_THROW(WriteFileBytes(dir, "x"), FileError);
  WriteFileBytes("/dev/null", "dropped");  // a device that takes everything
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
