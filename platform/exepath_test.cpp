#include "platform/exepath.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace platform {
namespace {

TEST(ExePathTest, NamesThisTestProgramAndItsFolder) {
  std::string file = ExecutableFileName();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.front(), '/');
  EXPECT_EQ(ExtractFileName(file), "platform_test");
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(ExecutableFolder() + "platform_test", file);
}

}  // namespace
}  // namespace platform
