#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/errors.h"
#include "platform/testfiles.h"
#include "platform/testsupport.h"

namespace platform::testing {

std::string MissingFolderReason() { return std::strerror(ENOENT); }

}  // namespace platform::testing

// What only POSIX systems have: a '\' inside a name, named pipes and devices, links, permission
// bits, a file size limit.
namespace platform {
namespace {

namespace fs = std::filesystem;
using platform::testing::Names;
using platform::testing::TempDir;

// On POSIX a '\' may be part of a name: a file of that very name is found. Every other name
// with a '\' is read with separators, so a new file in a folder that does not exist is an error
// and never a file of the whole name.
TEST(Files, ANameWithABackslashThatExistsAsGivenIsThatFile) {
  TempDir dir;
  std::ofstream(dir / "a\\b.zor") << "as given";
  EXPECT_TRUE(FileExists(dir / "a\\b.zor"));
  EXPECT_EQ(ReadFileBytes(dir / "a\\b.zor"), "as given");
  EXPECT_EQ(NativePath(dir / "a\\b.zor"), dir / "a\\b.zor");
  WriteFileBytes(dir / "a\\b.zor", "replaced");  // an existing file of that name is replaced
  EXPECT_EQ(ReadFileBytes(dir / "a\\b.zor"), "replaced");

  // No folder "a": a new name beside the one that exists is no file of the whole name.
  EXPECT_EQ(NativePath(dir / "a\\b.lst"), dir / "a/b.lst");
  try {
    WriteFileBytes(dir / "a\\b.lst", "new");
    ADD_FAILURE() << "written without its folder";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + dir / "a\\b.lst" + "\". " + std::strerror(ENOENT));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "a\\b.lst"));
  EXPECT_FALSE(FileExists(dir / "a\\b.lst"));

  std::filesystem::create_directory(dir / "c");
  WriteFileBytes(dir / "c\\d.lst", "new");  // folder "c" exists: a separator
  EXPECT_TRUE(std::filesystem::exists(dir / "c/d.lst"));
  EXPECT_EQ(ReadFileBytes(dir / "c\\d.lst"), "new");
  EXPECT_EQ(NativePath(dir / "c\\e.txt"), dir / "c/e.txt");
}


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
  // Nor is anything written over them: replacing a pipe or a device would remove it.
  const std::pair<std::string, std::string> writes[] = {
      {dir, "It is a folder."}, {pipe, "It is not a regular file."}, {"/dev/null", "It is not a regular file."}};
  for (const auto& [path, why] : writes) {
    try {
      WriteFileBytes(path, "x");
      ADD_FAILURE() << path;
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + path + "\". " + why);
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  std::filesystem::remove_all(dir);
}

// The routine that writes every output: links are replaced, never followed.
TEST(WriteFiles, LinkAtTheTargetIsReplacedAndItsFileKept) {
  TempDir dir;
  fs::create_directory(dir / "out");
  WriteFileBytes(dir / "elsewhere.txt", "keep me");
  fs::create_symlink(dir / "elsewhere.txt", dir / "out/a.msg");
  fs::create_symlink(dir / "nothing-there", dir / "out/b.msg");  // a dangling link
  WriteFileBytes(dir / "out/a.msg", "new a");
  WriteFileBytes(dir / "out\\b.msg", "new b");
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere.txt"), "keep me");
  EXPECT_FALSE(fs::exists(dir / "nothing-there"));
  for (const char* name : {"out/a.msg", "out/b.msg"}) EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
  EXPECT_EQ(ReadFileBytes(dir / "out/a.msg"), "new a");
  EXPECT_EQ(ReadFileBytes(dir / "out/b.msg"), "new b");
  EXPECT_EQ(Names(dir / "out"), (std::vector<std::string>{"a.msg", "b.msg"}));
}

TEST(WriteFiles, AReplacedFileKeepsItsPermissions) {
  TempDir dir;
  WriteFileBytes(dir / "a.ssl", "old");
  ::chmod((dir / "a.ssl").c_str(), 0640);
  WriteFileBytes(dir / "a.ssl", "new");
  EXPECT_EQ(fs::status(dir / "a.ssl").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A read-only file is refused before anything of the set is replaced. The superuser may write
// any file; the process tests cover that case for it.
TEST(WriteFiles, ReadOnlyTargetIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write read-only files";
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  WriteFileBytes(dir / "b.ssl", "old b");
  ::chmod((dir / "b.ssl").c_str(), 0444);
  try {
    WriteFiles({{dir / "a.msg", "new a"}, {dir / "b.ssl", "new b"}});
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + dir / "b.ssl" + "\". Permission denied");
  }
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
  EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "old b");
}

// A file size limit that the write passes: no signal ends the process, the write fails with the
// target's name, and the earlier file and the folder are as before.
// A set is replaced whole or not at all: when a target cannot be replaced after earlier ones
// were, those get their old files back (a target that was new goes again), and the message says
// which file could not be replaced, why, and what was put back. Here another program takes the
// temporary of b away while the last file is made.
TEST(WriteFiles, ATargetThatCannotBeReplacedPutsTheEarlierOnesBack) {
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  WriteFileBytes(dir / "b.ssl", "old b");
  const auto takeAway = [&dir](const FileSink& sink) {
    sink("new d");
    for (const std::string& name : Names(dir.Path()))
      if (name.starts_with(".b.ssl.")) ::unlink((dir / name).c_str());
  };
  std::string message = "no error";
  try {
    WriteFiles({{dir / "a.msg", "new a"}, {dir / "c.lst", "new c"}, {dir / "b.ssl", "new b"},
                {dir / "d.lst", {}, takeAway}});
  } catch (const FileError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "Cannot replace file \"" + dir / "b.ssl" + "\". " + std::strerror(ENOENT) + ". \"" +
                         dir / "a.msg" + "\" and \"" + dir / "c.lst" +
                         "\", replaced before it, were put back as they were.");
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
  EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "old b");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl"}));
}

// A file made ahead takes its room on the disk before the caller writes on: where there is none,
// it is that file whose failure is told, whatever the caller wrote meanwhile; where there is, the
// file is its content and no more.
TEST(WriteFiles, AFileMadeAheadHasItsRoomBeforeTheCallerGoesOn) {
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  const auto produce = [](const FileSink& sink) { sink("new a"); };
  auto ahead = MakeFileAhead(dir / "a.msg", produce, size_t{1} << 62);
  std::string message = "no error";
  try {
    WriteFiles({{dir / "a.msg", {}, nullptr, ahead}, {dir / "b.ssl", "new b"}});
  } catch (const FileError& e) {
    message = e.what();
  }
  EXPECT_EQ(message.rfind("Cannot write file \"" + dir / "a.msg" + "\". ", 0), 0u) << message;
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
  ahead.reset();
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.msg"});

  WriteFiles({{dir / "a.msg", {}, nullptr, MakeFileAhead(dir / "a.msg", produce, 1 << 20)}});
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "new a");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.msg"});
}

TEST(WriteFiles, FileSizeLimitMidWriteKeepsTheEarlierFile) {
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeFds[0]);
    struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string message = "no error";
    try {
      WriteFileBytes(dir / "a.msg", std::string(100000, 'x'));
    } catch (const FileError& e) {
      message = e.what();
    }
    (void)!::write(pipeFds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(message, "Cannot write file \"" + dir / "a.msg" + "\". File too large");
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.msg"});
}


// ---- large inputs, mapped ----

// A file of n bytes, none of them 0, written long ago: a later change gets a new time.
void WriteOldFile(const std::string& path, size_t n) {
  std::string bytes(n, 'x');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  std::ofstream(path, std::ios::binary) << bytes;
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Small files are read, large ones mapped, one that fills its last page read again; each gives the
// file's bytes and a 0 byte after them.
TEST(ReadFileShared, GivesTheFileAndAZeroByteAfterIt) {
  MapLargeInputFiles();
  TempDir dir;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  for (const size_t n : {size_t{0}, size_t{10}, size_t{65535}, size_t{65537}, 40 * page, 40 * page + 1, size_t{5000000}}) {
    SCOPED_TRACE(n);
    WriteOldFile(dir / "in.ddf", n);
    const SharedText text = ReadFileShared(dir / "in.ddf");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, ReadFileBytes(dir / "in.ddf"));
    EXPECT_EQ(text->data()[n], '\0');
    EXPECT_EQ(ChangedInputFile(), "");
  }
  EXPECT_THROW(ReadFileShared(dir / "none.ddf"), FileError);
}

// While a large input is held, a change of it by another program stops every output from
// replacing its file, with the reason; a file cut short reads as 0 bytes instead of ending the
// process. Once the text is let go, writing works again.
TEST(ReadFileShared, AHeldFileThatChangesStopsEveryWriteUntilItIsLetGo) {
  MapLargeInputFiles();
  const std::pair<const char*, void (*)(const std::string&)> changes[] = {
      {"cut short", [](const std::string& path) { fs::resize_file(path, 1000); }},
      {"rewritten in place", [](const std::string& path) {
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100000);
         f << "changed";
       }},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string in = dir / "in.ddf";
    WriteOldFile(in, 300001);
    WriteFileBytes(dir / "out.msg", "old");
    SharedText text = ReadFileShared(in);
    change(in);
    // Read twice, as the bytes stand in memory each time: the first read of a lost page turns the
    // whole text into 0 bytes.
    size_t nonzero = 0;
    for (int pass = 0; pass < 2; ++pass) {
      nonzero = 0;
      const volatile char* bytes = text->data();
      for (size_t i = 0; i < text->size(); ++i) nonzero += bytes[i] != 0;
    }
    if (std::string_view(what) == "cut short") {
      EXPECT_EQ(nonzero, 0u);
    }
    EXPECT_EQ(ChangedInputFile(), in);
    try {
      WriteFileBytes(dir / "out.msg", "new");
      ADD_FAILURE() << "written";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot write file \"" + dir / "out.msg" + "\". The file \"" + in + "\" changed while it was read.");
    }
    EXPECT_EQ(ReadFileBytes(dir / "out.msg"), "old");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"in.ddf", "out.msg"}));
    text.reset();
    EXPECT_EQ(ChangedInputFile(), "");
    WriteFileBytes(dir / "out.msg", "new");
    EXPECT_EQ(ReadFileBytes(dir / "out.msg"), "new");
  }
}

// An output written under the input's own name is no change of what was read: the text held is
// the file as it was, and later outputs are written.
TEST(ReadFileShared, AnOutputInTheInputsPlaceIsNoChange) {
  MapLargeInputFiles();
  TempDir dir;
  WriteOldFile(dir / "in.ddf", 300001);
  const std::string before = ReadFileBytes(dir / "in.ddf");
  const SharedText text = ReadFileShared(dir / "in.ddf");
  WriteFileBytes(dir / "in.ddf", "replaced");
  WriteFileBytes(dir / "out.msg", "new");
  EXPECT_EQ(*text, before);
  EXPECT_EQ(ReadFileBytes(dir / "in.ddf"), "replaced");
  EXPECT_EQ(ChangedInputFile(), "");
}

// The handler takes only faults of the mappings it made: a bus error sent to the process, or a
// fault in a mapping of its own, still ends it by that signal.
TEST(ReadFileShared, OtherBusErrorsStillEndTheProcess) {
  TempDir dir;
  WriteOldFile(dir / "own.bin", 300001);
  const std::string own = dir / "own.bin";
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGBUS, SIG_DFL);  // whatever the test runner had installed
      MapLargeInputFiles();
      if (kind == 0) {
        ::raise(SIGBUS);
      } else {
        const int fd = ::open(own.c_str(), O_RDONLY);
        volatile const char* at = static_cast<const char*>(::mmap(nullptr, 300001, PROT_READ, MAP_PRIVATE, fd, 0));
        ::ftruncate(::open(own.c_str(), O_WRONLY), 0);
        (void)at[200000];
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << status;
    WriteOldFile(own, 300001);
  }
}

}  // namespace
}  // namespace platform
