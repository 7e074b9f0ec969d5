/*
 * Checks that the executable path is absolute, exists and names this test program, and that
 * ExecutableFolder plus the file name rebuilds it.
 */
#include "platform/exepath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"

namespace platform {
namespace {

TEST(ExePathTest, NamesThisTestProgramAndItsFolder) {
  std::string file = ExecutableFileName();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(std::filesystem::path(file).is_absolute()) << file;
  EXPECT_EQ(ChangeFileExt(ExtractFileName(file), ""), "platform_test");  // ".exe" on Windows
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(ExecutableFolder() + ExtractFileName(file), file);
}

}  // namespace
}  // namespace platform
