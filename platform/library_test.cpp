/*
 * Tests the library functions against a library the system already has loaded, whose file name and
 * exports SystemLibrary supplies for each system, and checks that every name that is not there
 * gives null.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/strings.h"
#include "platform/testlibrary.h"

namespace platform {
namespace {

using platform::testing::SystemLibrary;

// Only ASCII a to z become capitals, so "abc.so" becomes "ABC.SO" and every other byte stays as it
// is.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

TEST(LibraryTest, MissingLibraryGivesNoHandleAndAReason) {
  for (const char* path : {"/zor-no-such-folder/ScriptCompiler.dll", "zor-no-such-folder\\ScriptCompiler.dll"}) {
    SCOPED_TRACE(path);
    // The noted reason is cleared first, so a reason left by an earlier failure cannot satisfy the
    // check below.
    NoteLibraryError("");
    EXPECT_EQ(LoadLibraryFile(path), nullptr);
    EXPECT_NE(LastLibraryError(), "");
  }
}

TEST(LibraryTest, NameWithoutFolderIsNotSearchedInTheSystemFolders) {
  // The system library is loaded and lies in a system folder, but not in the current folder.
  ASSERT_NE(FindLoadedLibrary(SystemLibrary().library), nullptr);
  // The bare name is looked for only in the current folder, so loading fails although the library
  // is loaded.
  EXPECT_EQ(LoadLibraryFile(SystemLibrary().library), nullptr);
}

TEST(LibraryTest, FindsALoadedLibraryByFileNameInAnyCase) {
  LibraryHandle system = FindLoadedLibrary(Upper(SystemLibrary().library));
  ASSERT_NE(system, nullptr);
  void* function = FindLibraryExport(system, SystemLibrary().libraryExport);
  EXPECT_NE(function, nullptr);
  EXPECT_EQ(FindLibraryExport(system, "zor_no_such_export"), nullptr);
  // A null handle gives null without the system being asked.
  EXPECT_EQ(FindLibraryExport(nullptr, SystemLibrary().libraryExport), nullptr);
  EXPECT_EQ(FindLoadedLibrary("zor-never-loaded.so"), nullptr);
  // The file that holds the function is the library of that name.
  EXPECT_TRUE(SameText(ExtractFileName(LibraryFileNameOf(function)), SystemLibrary().library))
      << LibraryFileNameOf(function);
}

TEST(LibraryTest, ProgramExportsAreFoundByName) {
  EXPECT_NE(FindProgramExport(SystemLibrary().programExport), nullptr);
  EXPECT_EQ(FindProgramExport("zor_no_such_export"), nullptr);
}

}  // namespace
}  // namespace platform
