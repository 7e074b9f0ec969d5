/*
 * Checks PathBelowCurrentFolder on sample paths, and that while a guard is installed the file
 * functions fail on a refused path as on one that cannot be opened, then work again once the
 * earlier guard is back.
 */
#include "platform/pathguard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/errors.h"
#include "platform/files.h"

namespace platform {
namespace {

TEST(PathGuard, BelowCurrentFolder) {
  // "a..b/c" passes because only a whole part equal to ".." refuses; "//x" fails at its leading
  // slash.
  const std::pair<const char*, bool> cases[] = {
      {"a.msg", true},        {"scripts/a.ssl", true}, {"a..b/c", true},    {"./a", true},
      {"", false},            {"/etc/passwd", false},  {"../a", false},     {"a/../../b", false},
      {"a/..", false},        {"..", false},           {"//x", false},
  };
  for (const auto& [path, allowed] : cases) EXPECT_EQ(PathBelowCurrentFolder(path), allowed) << path;
}

TEST(PathGuard, RefusedPathsFailAsFilesThatCannotBeOpened) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorguard.XXXXXX").string();
  const std::string dir = ::mkdtemp(pattern.data());
  const std::string allowed = dir + "/allowed.txt";
  const std::string refused = dir + "/refused.txt";
  // The refused file is written before the guard exists, so the last read can show that it stayed
  // unchanged.
  WriteFileBytes(refused, "x");
  PathGuard previous =
      SetPathGuard([&allowed](const std::string& path) { return path == allowed; });
  WriteFileBytes(allowed, "ok");
  EXPECT_EQ(ReadFileBytes(allowed), "ok");
  EXPECT_THROW(ReadFileBytes(refused), FileError);
  EXPECT_THROW(WriteFileBytes(refused, "y"), FileError);
  // The move fails because its destination is refused, although its source is allowed.
  EXPECT_THROW(MoveFile(allowed, refused), FileError);
  EXPECT_FALSE(DeleteFile(refused));
  EXPECT_TRUE(DeleteFile(allowed));
  EXPECT_FALSE(PathAllowed(refused));
  SetPathGuard(previous);
  EXPECT_TRUE(PathAllowed(refused));
  EXPECT_EQ(ReadFileBytes(refused), "x");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
