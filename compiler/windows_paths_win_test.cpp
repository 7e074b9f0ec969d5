// Windows runs as modders make them: an output that another program holds open, folders whose
// names hold letters of any script, and one folder named two ways in one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/zormake_process.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"
#include "platform/wintext.h"

namespace compiler {
namespace {

using namespace process_test;

class WindowsRunsTest : public ZormakeTest {
 protected:
  // The names in a folder, read through the wide calls, sorted.
  static std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW(platform::Wide(folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = platform::Utf8(found.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
  }
  // A new folder below the working folder, by its UTF-8 name.
  std::string MakeFolder(const std::string& name) {
    const std::string folder = Work(name);
    EXPECT_TRUE(::CreateDirectoryW(platform::Wide(folder).c_str(), nullptr)) << platform::WindowsErrorText();
    return folder;
  }
  void CopyInto(const std::string& folder, const std::string& fixture) {
    WriteFileBytes(folder + "\\" + fixture, ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/" + fixture));
  }
};

// The script held open by another program: the run ends with exit 1, names the file and the
// system's reason, and leaves both earlier outputs as they were.
TEST_F(WindowsRunsTest, AnOutputHeldOpenKeepsBothEarlierOutputs) {
  CopyHello();
  WriteFileBytes(Work("hello.msg"), "earlier msg\r\n");
  WriteFileBytes(Work("hello.ssl"), "earlier ssl\r\n");
  HANDLE held = ::CreateFileW(platform::Wide(Work("hello.ssl")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const TResult r = RunHello({});
  ::CloseHandle(held);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("Cannot replace file \"hello.ssl\". " + platform::WindowsErrorText(ERROR_SHARING_VIOLATION) +
                       " \"hello.msg\", replaced before it, was put back as it was."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")), "earlier msg\r\n");
  EXPECT_EQ(ReadFileBytes(Work("hello.ssl")), "earlier ssl\r\n");
  for (const std::string& name : NamesIn(Work()))
    EXPECT_EQ(platform::detail::TemporaryOwner(name), 0u) << name;  // no temporary of the outputs is left
  // Let go, the next run replaces both.
  EXPECT_EQ(RunHello({}).code, 0);
  EXPECT_NE(ReadFileBytes(Work("hello.ssl")), "earlier ssl\r\n");
}

// A path with letters that no code page holds together, typed in full: the program reads it from
// the wide command line and opens, writes and prints it as it is.
TEST_F(WindowsRunsTest, PathsOfAnyLettersAreUsedInFull) {
  for (const char* name : {"\xc5\x81\xc3\xb3" "d\xc5\xba mod",          // "Łódź mod"
                           "\xd0\x94\xd0\xbe\xd0\xbc",                   // "Дом"
                           "\xce\xa3\xcf\x80\xce\xaf\xcf\x84\xce\xb9"}) {  // "Σπίτι"
    SCOPED_TRACE(name);
    const std::string folder = MakeFolder(name);
    CopyInto(folder, "hello.ddf");
    CopyInto(folder, "hello.tpl");
    const std::string input = folder + "\\hello.ddf";
    const TResult r = Run({input}, TStart{folder, {}});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("processing '" + input + "'"), std::string::npos) << r.out;
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}));
    // A missing file of such a name is named as it was typed.
    const TResult missing = Run({folder + "\\nope.ddf"});
    EXPECT_NE(missing.out.find("File: " + folder + "\\nope.ddf not found."), std::string::npos) << missing.out;
  }
}

// A ".zor" run whose working folder and input name one folder two ways (another case of a letter
// outside ASCII, the short 8.3 name) takes that folder's lock once: it never waits for itself.
TEST_F(WindowsRunsTest, OneFolderNamedTwoWaysIsOneLock) {
  ConfigureZor();
  const std::string folder = MakeFolder("\xc3\x84rger mit langem Namen");  // "Ärger mit langem Namen"
  CopyInto(folder, "hello.zor");
  std::wstring shortName(32768, L'\0');
  const DWORD n = ::GetShortPathNameW(platform::Wide(folder).c_str(), shortName.data(), 32768);
  ASSERT_GT(n, 0u);
  shortName.resize(n);
  for (const std::string& other : {Work("\xc3\xa4rger mit langem Namen"), platform::Utf8(shortName)}) {
    SCOPED_TRACE(other);
    const TResult r = Run({other + "\\hello.zor"}, TStart{folder, {}});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("waiting for"), std::string::npos) << r.out;
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.zor"}));
  }
}

}  // namespace
}  // namespace compiler
