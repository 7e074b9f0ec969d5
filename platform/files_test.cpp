#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "platform/ini.h"

namespace platform {
namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorplat.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(Files, ReadAndWriteAreByteExact) {
  TempDir dir;
  std::string bytes("a\r\nb\0\x1a\xff", 7);
  WriteFileBytes(dir / "f.bin", bytes);
  EXPECT_EQ(ReadFileBytes(dir / "f.bin"), bytes);
  WriteFileBytes(dir / "f.bin", "");
  EXPECT_EQ(ReadFileBytes(dir / "f.bin"), "");
}

TEST(Files, FailuresNameThePath) {
  TempDir dir;
  try {
    ReadFileBytes(dir / "missing.txt");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
  }
  EXPECT_THROW(WriteFileBytes(dir / "no/such/folder.txt", "x"), FileError);
  EXPECT_THROW(MoveFile(dir / "nothing", dir / "else"), FileError);
}

TEST(Files, BackslashesAreSeparatorsWhenOpening) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  WriteFileBytes(dir / "sub\\x.txt", "x");
  EXPECT_TRUE(FileExists(dir / "sub/x.txt"));
  EXPECT_TRUE(DeleteFile(dir / "sub/x.txt"));
  EXPECT_FALSE(DeleteFile(dir / "sub/x.txt"));
}

// On POSIX a '\' may be part of a name: a file of that very name is found, and a new name whose
// folder exists only as given is created as given.
TEST(Files, ANameWithABackslashThatExistsAsGivenIsThatFile) {
  TempDir dir;
  std::ofstream(dir / "a\\b.zor") << "as given";
  EXPECT_TRUE(FileExists(dir / "a\\b.zor"));
  EXPECT_EQ(ReadFileBytes(dir / "a\\b.zor"), "as given");
  EXPECT_EQ(NativePath(dir / "a\\b.zor"), dir / "a\\b.zor");

  WriteFileBytes(dir / "a\\b.lst", "new");  // no folder "a": the name as given
  EXPECT_TRUE(std::filesystem::exists(dir / "a\\b.lst"));
  std::filesystem::create_directory(dir / "c");
  WriteFileBytes(dir / "c\\d.lst", "new");  // folder "c" exists: a separator
  EXPECT_TRUE(std::filesystem::exists(dir / "c/d.lst"));
  EXPECT_EQ(NativePath(dir / "c\\e.txt"), dir / "c/e.txt");
}

TEST(FileNames, PartsAndExtensions) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* ext;
    const char* changed;  // extension changed to ".lst"
  };
  const Case cases[] = {
      {"dir/file.ddf", "file.ddf", "dir/", ".ddf", "dir/file.lst"},
      {"c:\\dlg\\npc.zor", "npc.zor", "c:\\dlg\\", ".zor", "c:\\dlg\\npc.lst"},
      {"c:npc", "npc", "c:", "", "c:npc.lst"},
      {"a.b/noext", "noext", "a.b/", "", "a.b/noext.lst"},
      {"x.tar.gz", "x.tar.gz", "", ".gz", "x.tar.lst"},
      {"name.", "name.", "", ".", "name.lst"},
      {"", "", "", "", ".lst"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".lst"), c.changed) << c.path;
  }
  EXPECT_EQ(JoinPath("a", "b"), "a/b");
  EXPECT_EQ(JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(JoinPath("a\\", "b"), "a\\b");
}

TEST(Ini, SectionsAndKeysIgnoreCase) {
  IniFile ini = IniFile::FromText(
      "; comment\r\n[Global Config]\r\nHeadersPath = c:\\headers \r\nbroken line\r\n"
      "[other]\nkey=1\nKEY=2\n");
  EXPECT_EQ(ini.ReadString("global config", "headerspath", "-"), "c:\\headers");
  EXPECT_EQ(ini.ReadString("OTHER", "key", "-"), "1");
  EXPECT_EQ(ini.ReadString("missing", "key", "-"), "-");
  EXPECT_TRUE(ini.SectionExists("Other"));
  EXPECT_FALSE(ini.ValueExists("Other", "nokey"));
}

TEST(Ini, MissingFileIsEmptyAndSaveRoundTrips) {
  TempDir dir;
  IniFile ini(dir / "none.ini");
  EXPECT_FALSE(ini.SectionExists("a"));
  ini.WriteString("Sec", "k", "v");
  ini.WriteString("sec", "K", "w");
  ini.Save();
  IniFile again(dir / "none.ini");
  EXPECT_EQ(again.ReadString("SEC", "k", ""), "w");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Only regular files are read, and nothing waits for a named pipe: a folder, a pipe or a device
// in place of a file fails at once with a message that says what it is.
TEST(Files, ReadsOnlyRegularFilesAndNeverWaitsForAPipe) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorplat.XXXXXX").string();
  const std::string dir = ::mkdtemp(pattern.data());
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
