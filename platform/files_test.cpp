#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/ini.h"
#include "platform/testfiles.h"

// The file routines as every system has them.
namespace platform {
namespace {

namespace fs = std::filesystem;
using platform::testing::Names;
using platform::testing::TempDir;

TEST(Files, ReadAndWriteAreByteExact) {
  TempDir dir;
  std::string bytes("a\r\nb\0\x1a\xff", 7);
  WriteFileBytes(dir / "f.bin", bytes);
  EXPECT_EQ(ReadFileBytes(dir / "f.bin"), bytes);
  WriteFileBytes(dir / "f.bin", "");
  EXPECT_EQ(ReadFileBytes(dir / "f.bin"), "");
}

// A file read in pieces: the same bytes, in pieces of at most 64 KB, its size told first; what
// the sink raises ends the read and reaches the caller.
TEST(Files, ReadInPiecesGivesTheSameBytes) {
  TempDir dir;
  std::string bytes(3 * 65536 + 17, 'x');
  for (size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>(i % 251);
  WriteFileBytes(dir / "f.bin", bytes);
  std::string read;
  std::vector<size_t> pieces, sizes;
  ReadFilePieces(
      dir / "f.bin",
      [&](std::string_view piece) {
        read += piece;
        pieces.push_back(piece.size());
      },
      [&](size_t size) {
        EXPECT_TRUE(pieces.empty());
        sizes.push_back(size);
      });
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(sizes, std::vector<size_t>{bytes.size()});
  for (size_t n : pieces) EXPECT_LE(n, size_t{65536});
  EXPECT_GE(pieces.size(), 4u);
  int calls = 0;
  EXPECT_THROW(ReadFilePieces(dir / "f.bin",
                              [&calls](std::string_view) {
                                ++calls;
                                throw FileError("sink");
                              }),
               FileError);
  EXPECT_EQ(calls, 1);
  WriteFileBytes(dir / "f.bin", "");
  calls = 0;
  ReadFilePieces(dir / "f.bin", [&calls](std::string_view) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(Files, FailuresNameThePath) {
  TempDir dir;
  try {
    ReadFileBytes(dir / "missing.txt");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
  }
  try {
    ReadFilePieces(dir / "missing.txt", [](std::string_view) {});
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
  }
  EXPECT_THROW(WriteFileBytes(dir / "no/such/folder.txt", "x"), FileError);
  EXPECT_THROW(MoveFile(dir / "nothing", dir / "else"), FileError);
}

TEST(Files, BackslashesAreSeparatorsWhenOpening) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  WriteFileBytes(dir / "sub\\x.txt", "x");
  EXPECT_TRUE(FileExists(dir / "sub/x.txt"));
  EXPECT_TRUE(DirectoryExists(dir / "sub"));
  EXPECT_FALSE(FileExists(dir / "sub"));
  EXPECT_FALSE(DirectoryExists(dir / "sub\\x.txt"));
  EXPECT_EQ(GetFileInfo(dir / "sub\\x.txt").size, 1);
  EXPECT_TRUE(DeleteFile(dir / "sub/x.txt"));
  EXPECT_FALSE(DeleteFile(dir / "sub/x.txt"));
  EXPECT_FALSE(GetFileInfo(dir / "sub/x.txt").exists);
}

TEST(Files, MoveReplacesTheTarget) {
  TempDir dir;
  WriteFileBytes(dir / "a.txt", "a");
  WriteFileBytes(dir / "b.txt", "b");
  MoveFile(dir / "a.txt", dir / "b.txt");
  EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "a");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"b.txt"});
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
  const std::string sep = platform::testing::Sep();
  EXPECT_EQ(JoinPath("a", "b"), "a" + sep + "b");
  EXPECT_EQ(JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(JoinPath("a\\", "b"), "a\\b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a" + sep);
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

// A folder in place of a file is neither read nor replaced.
TEST(Files, AFolderIsNoFile) {
  TempDir dir;
  fs::create_directory(dir / "c.lst");
  try {
    ReadFileBytes(dir / "c.lst");
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + dir / "c.lst" + "\". It is a folder.");
  }
  EXPECT_TRUE(DirectoryExists(dir / "c.lst"));
}

// The routine that writes every output: a set is replaced only when every file of it is
// written; a failure leaves no temporary file.
TEST(WriteFiles, ASetIsReplacedOnlyWhenEveryFileIsWritten) {
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  WriteFileBytes(dir / "b.ssl", "old b");
  fs::create_directory(dir / "c.lst");
  struct Case {
    const char* name;
    std::string second;   // the second target of the set
    std::string message;  // the whole error text
  } cases[] = {
      {"folder missing", dir / "no/b.ssl",
       "Cannot create file \"" + dir / "no/b.ssl" + "\". " + platform::testing::MissingFolderReason()},
      {"folder at the target", dir / "c.lst", "Cannot write file \"" + dir / "c.lst" + "\". It is a folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteFiles({{dir / "a.msg", "new a"}, {c.second, "new b"}});
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl", "c.lst"}));
  }
  WriteFiles({{dir / "a.msg", "new a"}, {dir / "b.ssl", "new b"}, {dir / "a.msg", "newer a"}});
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "newer a");
  EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "new b");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl", "c.lst"}));
}

// A file made as it is written: its pieces in order, and what its maker raises leaves the whole
// set as it was, with no temporary file.
TEST(WriteFiles, AProducedFileIsItsPiecesAndItsFailureKeepsTheSet) {
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  WriteFileBytes(dir / "b.ssl", "old b");
  const std::string big(200000, 'x');
  auto pieces = [&big](const FileSink& sink) {
    sink("first ");
    sink("");
    sink(big);
    sink(" last");
  };
  auto failing = [](const FileSink& sink) {
    sink("half of it");
    throw FileError("made no further");
  };
  EXPECT_THROW(WriteFiles({{dir / "a.msg", "new a"}, {dir / "b.ssl", {}, failing}}), FileError);
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
  EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "old b");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl"}));
  WriteFiles({{dir / "a.msg", "new a"}, {dir / "b.ssl", "not used", pieces}});
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "new a");
  EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "first " + big + " last");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl"}));
}

// Writers sharing a folder (compiles running side by side, each with its own files) never take
// each other's temporary file.
TEST(WriteFiles, WritersSharingAFolderEachWriteTheirOwnFiles) {
  TempDir dir;
  constexpr int kWriters = 8, kFiles = 400;
  std::vector<std::string> failures(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&dir, &failures, w] {
      try {
        for (int i = 0; i < kFiles; ++i)
          WriteFileBytes(dir / ("w" + std::to_string(w) + ".txt"), "writer " + std::to_string(w) + " file " + std::to_string(i));
      } catch (const std::exception& e) {
        failures[static_cast<size_t>(w)] = e.what();
      }
    });
  }
  for (std::thread& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(failures[static_cast<size_t>(w)], "") << w;
    EXPECT_EQ(ReadFileBytes(dir / ("w" + std::to_string(w) + ".txt")),
              "writer " + std::to_string(w) + " file " + std::to_string(kFiles - 1));
  }
  EXPECT_EQ(Names(dir.Path()).size(), static_cast<size_t>(kWriters));
}

// A file made ahead joins its set as one of its own files: it is seen when it is begun, put in
// place in its turn, and a failure of its making is told before the failures of the files after
// it. One that no set takes leaves no temporary file.
TEST(WriteFiles, AFileMadeAheadIsPutInPlaceInItsTurn) {
  TempDir dir;
  const std::string big(300000, 'm');
  const auto made = [&big](const FileSink& sink) {
    sink("first ");
    sink(big);
  };
  const auto failing = [](const std::string& why) {
    return [why](const FileSink& sink) {
      sink("half of it");
      throw FileError(why);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const FileSink&)> ahead, second;
    std::string message;  // empty: the set is written
  } cases[] = {
      {"both made", made, [](const FileSink& sink) { sink("new b"); }, ""},
      {"made ahead fails", failing("ahead failed"), [](const FileSink& sink) { sink("new b"); }, "ahead failed"},
      {"both fail", failing("ahead failed"), failing("second failed"), "ahead failed"},
      {"second fails", made, failing("second failed"), "second failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "a.msg", "old a");
    WriteFileBytes(dir / "b.ssl", "old b");
    std::vector<std::string> seen;
    FileWriteObserver before = SetFileWriteObserver([&seen](const std::string& path) { seen.push_back(path); });
    std::string message;
    try {
      auto ahead = MakeFileAhead(dir / "a.msg", c.ahead);
      EXPECT_EQ(seen, std::vector<std::string>{dir / "a.msg"});
      WriteFiles({{dir / "a.msg", {}, nullptr, ahead}, {dir / "b.ssl", {}, c.second}});
    } catch (const FileError& e) {
      message = e.what();
    }
    SetFileWriteObserver(before);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(seen, (std::vector<std::string>{dir / "a.msg", dir / "b.ssl"}));
    EXPECT_EQ(ReadFileBytes(dir / "a.msg"), c.message.empty() ? "first " + big : "old a");
    EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), c.message.empty() ? "new b" : "old b");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl"}));
  }
  {
    auto dropped = MakeFileAhead(dir / "c.lst", made);
  }
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl"}));
}

// The temporaries' names carry the process that made them, so that the next run can tell those
// of a run that was killed; no other name is taken for one.
TEST(WriteFiles, ATemporaryNamesItsProcess) {
  EXPECT_EQ(detail::TemporaryName("guard.msg", 4321, 7), ".guard.msg.4321.7.tmp");
  const struct {
    const char* name;
    uint64_t owner;
  } cases[] = {
      {".guard.msg.4321.7.tmp", 4321}, {".a.b.c.12.0.tmp", 12},    {".x.1.2.tmp", 1},
      {"guard.msg.4321.7.tmp", 0},     {".guard.msg.4321.tmp", 0}, {".guard.msg.43a1.7.tmp", 0},
      {".guard.msg..7.tmp", 0},        {"..1.2.tmp", 0},           {".guard.msg.4321.7.TMP", 0},
      {".guard.msg.4321.7.tmp.", 0},   {"temp_code.tmp", 0},       {".99999999999999999999.1.tmp", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::TemporaryOwner(c.name), c.owner) << c.name;
}

// A run that was killed between putting its files in place and removing the old ones leaves
// the old file under a temporary name; the next run that takes the folder's lock removes it, and
// leaves alone what a running process (this one) has there and every other name.
TEST(WriteFiles, TheTemporariesOfAKilledRunGoWithTheNextLockOfTheFolder) {
  TempDir dir;
  const std::string gone = detail::TemporaryName("guard.msg", 3999999999u, 3);
  const std::string mine = detail::TemporaryName("guard.ssl", detail::OwnProcess(), 5);
  for (const std::string& name : {gone, mine, std::string("guard.msg"), std::string(".guard.msg.tmp")})
    WriteFileBytes(dir / name, "x");
  std::vector<std::string> left = {mine, ".guard.msg.tmp", "guard.msg"};
  std::sort(left.begin(), left.end());
  {
    FileLock lock(dir / "temp_files.lock");
    std::vector<std::string> withLock = left;
    withLock.push_back("temp_files.lock");
    EXPECT_EQ(Names(dir.Path()), withLock);
  }
  RemoveAbandonedTemporaries(dir.Path());
  EXPECT_EQ(Names(dir.Path()), left);
}

TEST(WriteFiles, EveryTargetIsObservedBeforeAnythingIsWritten) {
  TempDir dir;
  std::vector<std::string> seen;
  FileWriteObserver before = SetFileWriteObserver([&](const std::string& path) {
    seen.push_back(path);
    if (path == dir / "stop.msg") throw FileError("stopped");
  });
  EXPECT_THROW(WriteFiles({{dir / "a.msg", "a"}, {dir / "stop.msg", "b"}}), FileError);
  SetFileWriteObserver(before);
  EXPECT_EQ(seen, (std::vector<std::string>{dir / "a.msg", dir / "stop.msg"}));
  EXPECT_TRUE(Names(dir.Path()).empty());
}

}  // namespace
}  // namespace platform
