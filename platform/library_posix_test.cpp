#include "platform/library.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LibraryTest, MissingLibraryGivesNoHandleAndAReason) {
  EXPECT_EQ(LoadLibraryFile("/zor-no-such-folder/ScriptCompiler.dll"), nullptr);
  EXPECT_NE(LastLibraryError(), "");
}

TEST(LibraryTest, NameWithoutFolderIsNotSearchedInTheSystemFolders) {
  // The C library is loaded and lies in a system folder, but not in the current folder.
  EXPECT_EQ(LoadLibraryFile("libc.so.6"), nullptr);
}

TEST(LibraryTest, FindsALoadedLibraryByFileNameInAnyCase) {
  LibraryHandle libc = FindLoadedLibrary("LIBC.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(FindLibraryExport(libc, "strlen"), nullptr);
  EXPECT_EQ(FindLibraryExport(libc, "zor_no_such_export"), nullptr);
  EXPECT_EQ(FindLoadedLibrary("zor-never-loaded.so"), nullptr);
}

TEST(LibraryTest, ProgramExportsAreFoundByName) {
  // Plain C functions are offered by the program's own libraries; a name nobody exports is not.
  EXPECT_NE(FindProgramExport("strlen"), nullptr);
  EXPECT_EQ(FindProgramExport("zor_no_such_export"), nullptr);
}

}  // namespace
}  // namespace platform
