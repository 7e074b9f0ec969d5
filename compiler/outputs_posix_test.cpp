// Outputs are replaced whole or not at all. Each case runs the built program as a process on a
// working folder that holds the good files of an earlier run, makes one output fail (a full disk,
// a file size limit reached mid-write, a read-only file or folder, a compiler that reports success
// but writes nothing, a text with errors) or puts a link at an output name, and checks the exit
// code and the message, that the earlier files (and the files the links point to) are unchanged
// and that no temporary file of the writing routine stays behind. The writer's own temporary
// files "temp_procnames.tmp" and "temp_code.tmp" stay after a failure, as they always did.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;
namespace fs = std::filesystem;
using platform::ReplaceAll;

// How a case makes an output fail.
enum class TTrouble {
  None,
  FullDisk,      // the working folder lies on a small filesystem, full but for kRoom bytes
  SizeLimit,     // a file size limit of kSizeLimit bytes
  OrdinaryUser,  // without the superuser's right to write read-only files and folders
};

constexpr rlim_t kSizeLimit = 16384;
constexpr size_t kRoom = 16384;
constexpr size_t kDiskSize = 512 * 1024;
// Longer than the size limit and the room left on the full disk.
const std::string kLongText(60000, 'x');

const char* const kNoSpace = "No space left on device";
const char* const kTooLarge = "File too large";

// Writes a text into a file of /proc; only system calls, as it runs between fork and exec.
bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

// A small filesystem of its own: a tmpfs mounted in a user and mount namespace that a holder
// process keeps alive. This process and the program reach it through the holder's
// /proc/<pid>/root; nobody else sees it, and it goes with the holder.
class TSmallDisk {
 public:
  TSmallDisk(const std::string& mountPoint, size_t bytes) {
    const std::string uidMap = "0 " + std::to_string(::geteuid()) + " 1\n";
    const std::string gidMap = "0 " + std::to_string(::getegid()) + " 1\n";
    const std::string options = "size=" + std::to_string(bytes);
    int ready[2], hold[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(hold) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      const bool ok = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                      WriteProcFile("/proc/self/uid_map", uidMap) &&
                      WriteProcFile("/proc/self/setgroups", "deny") &&
                      WriteProcFile("/proc/self/gid_map", gidMap) &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      ::mount("zortest", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                              options.c_str()) == 0;
      const char answer = ok ? 'y' : 'n';
      (void)!::write(ready[1], &answer, 1);
      char c;
      while (::read(hold[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    char answer = 'n';
    if (pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y')
      path_ = "/proc/" + std::to_string(pid_) + "/root" + mountPoint;
    ::close(ready[0]);
  }
  ~TSmallDisk() {
    ::close(hold_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  // Empty when the machine allows no namespaces of our own.
  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  std::string path_;
};

// The superuser writes read-only files and folders all the same, so it runs the program as an
// ordinary user: as "nobody" (who is then given the test's folder), or, where nobody cannot
// reach the program, as user 1000 of a user namespace of its own, in which it owns what it owns
// outside and has no more rights than an owner has.
enum class TDrop { NotNeeded, AsNobody, InUserNamespace, Impossible };

constexpr uid_t kNobody = 65534;

const std::string& OrdinaryUserMap() {
  static const std::string map = "1000 " + std::to_string(::geteuid()) + " 1\n";
  return map;
}
void BecomeNobody() {
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
}
void BecomeUser1000() {
  if (::unshare(CLONE_NEWUSER) != 0 || !WriteProcFile("/proc/self/uid_map", OrdinaryUserMap()))
    ::_exit(125);
}

// Whether the step, run in a child, ends with the program still runnable.
bool ChildCanRun(void (*step)()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    step();
    ::_exit(::access(ZORMAKE_PROGRAM, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TDrop HowToDropRights() {
  static const TDrop drop = [] {
    if (::geteuid() != 0) return TDrop::NotNeeded;
    OrdinaryUserMap();
    if (ChildCanRun(BecomeNobody)) return TDrop::AsNobody;
    if (ChildCanRun(BecomeUser1000)) return TDrop::InUserNamespace;
    return TDrop::Impossible;
  }();
  return drop;
}

// Gives every file below the folder, the folder included, to nobody.
void GiveToNobody(const std::string& folder) {
  ASSERT_EQ(::lchown(folder.c_str(), kNobody, kNobody), 0) << folder;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
}

void LimitFileSize() {
  struct rlimit limit = {kSizeLimit, kSizeLimit};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
}

// A temporary file of the writing routine: "." + name + "." + process + "." + count + ".tmp".
bool IsReplacementTemporary(const std::string& name) {
  return name.size() > 5 && name[0] == '.' && name.ends_with(".tmp");
}

class OutputsTest;

struct TOutputCase {
  const char* name;
  TTrouble trouble;
  std::function<void(OutputsTest&)> setup;  // fills the working folder (and the configuration)
  std::vector<std::string> args;
  std::vector<std::string> messages;  // each a part of stdout + stderr
  std::vector<std::string> files;     // the working folder afterwards, sub-folders' files as "out/x"
  int code = 1;
  std::function<void()> after = nullptr;  // further checks after the run
};

class OutputsTest : public ZormakeTest {
 public:
  using ZormakeTest::Configure;
  using ZormakeTest::ConfigureZor;
  using ZormakeTest::InstallTools;
  using ZormakeTest::Scripts;

  // A name in the working folder of the run (on the small disk in a full-disk case).
  std::string Dir(const std::string& name = "") const { return dir_ + "/" + name; }

  // A file of an earlier run: it must be unchanged after the run.
  void Earlier(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
    earlier_[path] = bytes;
  }
  // The message file, script and listing of an earlier run in the working folder.
  void EarlierOutputs() {
    for (const char* name : {"hello.msg", "hello.ssl", "hello.lst"})
      Earlier(Dir(name), std::string("earlier ") + name + "\r\n");
  }
  // A link at an output name to a file outside the working folder, which must be unchanged.
  void LinkAt(const std::string& path) {
    const std::string target = root_ + "/elsewhere/" + platform::ExtractFileName(path);
    fs::create_directories(root_ + "/elsewhere");
    Earlier(target, "not to be written\n");
    fs::create_symlink(target, path);
    links_.push_back(path);
  }
  // hello.ddf and its template in the working folder, the DDF text and the template changed.
  void Hello(const std::function<std::string(std::string)>& ddf = nullptr, const std::string& tplTail = "") {
    const std::string data = std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/";
    const std::string text = ReadFileBytes(data + "hello.ddf");
    WriteFileBytes(Dir("hello.ddf"), ddf ? ddf(text) : text);
    WriteFileBytes(Dir("hello.tpl"), ReadFileBytes(data + "hello.tpl") + tplTail);
  }
  void Copy(const std::string& fixture) {
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/" + fixture, Dir(fixture));
  }
  void ReadOnly(const std::string& path) { fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove); }

  void RunCase(const TOutputCase& c);

 private:
  // A fresh root folder for each case.
  void Reset() {
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    for (const char* dir : {"config", "install/plugins", "install/ssltemplates", "work", "game/data/scripts",
                            "out", "disk"})
      fs::create_directories(root_ + "/" + dir);
    earlier_.clear();
    links_.clear();
  }
  // Every file below the folder, relative to it, sorted.
  static std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.push_back(entry.path().string().substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
  }
  static void ExpectNoTemporaries(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      EXPECT_FALSE(IsReplacementTemporary(entry.path().filename().string())) << entry.path();
  }

  std::string dir_;
  std::map<std::string, std::string> earlier_;
  std::vector<std::string> links_;
};

void OutputsTest::RunCase(const TOutputCase& c) {
  SCOPED_TRACE(c.name);
  Reset();
  TTrouble trouble = c.trouble;
  std::vector<std::string> messages = c.messages, files = c.files;
  std::unique_ptr<TSmallDisk> disk;
  dir_ = Work();
  dir_.pop_back();  // no final separator
  if (trouble == TTrouble::FullDisk) {
    disk = std::make_unique<TSmallDisk>(root_ + "/disk", kDiskSize);
    if (!disk->Path().empty()) {
      dir_ = disk->Path();
    } else {
      // No namespaces of our own here: a file size limit stands in for the full disk.
      std::cout << c.name << ": no small filesystem can be made here; a file size limit stands in\n";
      trouble = TTrouble::SizeLimit;
      for (std::string& m : messages) m = ReplaceAll(m, kNoSpace, kTooLarge);
      files.erase(std::remove(files.begin(), files.end(), "filler"), files.end());
    }
  }
  const TDrop drop = trouble == TTrouble::OrdinaryUser ? HowToDropRights() : TDrop::NotNeeded;
  if (drop == TDrop::Impossible) {
    std::cout << c.name << ": skipped, the superuser cannot drop its rights here\n";
    return;
  }
  c.setup(*this);
  if (trouble == TTrouble::FullDisk) {
    struct statvfs st;
    ASSERT_EQ(::statvfs(dir_.c_str(), &st), 0);
    const size_t free = static_cast<size_t>(st.f_bavail) * st.f_frsize;
    ASSERT_GT(free, kRoom);
    WriteFileBytes(Dir("filler"), std::string(free - kRoom, '\0'));
  }

  TStart start;
  start.folder = dir_;
  if (trouble == TTrouble::SizeLimit) start.inChild = LimitFileSize;
  if (drop == TDrop::AsNobody) {
    GiveToNobody(root_);
    start.inChild = BecomeNobody;
  }
  if (drop == TDrop::InUserNamespace) start.inChild = BecomeUser1000;
  const TResult r = Run(c.args, start);

  EXPECT_EQ(r.code, c.code) << r.out << r.err;
  for (const std::string& m : messages) EXPECT_NE((r.out + r.err).find(m), std::string::npos) << m << "\n" << r.out << r.err;
  for (const auto& [path, bytes] : earlier_) EXPECT_EQ(ReadFileBytes(path), bytes) << path;
  for (const std::string& link : links_) EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link))) << link;
  EXPECT_EQ(FilesBelow(dir_), files) << r.out << r.err;
  ExpectNoTemporaries(dir_);
  ExpectNoTemporaries(root_);
  if (c.after) c.after();
}

const std::vector<std::string> kHelloFiles = {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"};
const std::vector<std::string> kHelloStopped = {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl",
                                                "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"};

std::vector<std::string> With(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  std::sort(names.begin(), names.end());
  return names;
}

std::string LongNpcText(std::string ddf) { return ReplaceAll(ddf, "Hello there.", kLongText); }
std::string InOutFolder(std::string ddf) {
  return ReplaceAll(ReplaceAll(ddf, "\"hello.msg\"", "\"out/hello.msg\""), "\"hello.ssl\"", "\"out/hello.ssl\"");
}
// The NPC line without its ";": one syntax error.
std::string WithAnError(std::string ddf) { return ReplaceAll(ddf, "\"Hello there.\";", "\"Hello there.\""); }
const std::string kLongComment = "/* " + kLongText + " */\n";

// A case per output name: a link there is replaced by the new file.
TOutputCase LinkCase(const char* name, const char* output) {
  return {name, TTrouble::None,
          [output](OutputsTest& t) {
            t.Hello();
            t.LinkAt(t.Dir(output));
          },
          {"hello.ddf"}, {"hello.ddf: no errors."}, kHelloFiles, 0};
}

// With "-int": a link at each name that the compile writes or moves.
TOutputCase IntLinkCase(const char* name, const std::function<std::string(OutputsTest&)>& where) {
  return {name, TTrouble::None,
          [where](OutputsTest& t) {
            t.Configure();
            t.InstallTools(true, true);
            t.Hello();
            t.LinkAt(where(t));
          },
          {"hello.ddf", "-int"}, {"Output file: ", "hello.ddf: no errors."}, kHelloFiles, 0};
}

bool& RootWasClean() {
  static bool clean = false;
  return clean;
}

const std::vector<TOutputCase>& Cases() {
  static const std::vector<TOutputCase> cases = {
      {"FullDiskWhileTheScriptIsWritten", TTrouble::FullDisk,
       [](OutputsTest& t) {
         t.Hello(nullptr, kLongComment);
         t.EarlierOutputs();
       },
       {"hello.ddf"}, {std::string("Cannot write file \"hello.ssl\". ") + kNoSpace}, With(kHelloStopped, {"filler"})},
      {"SizeLimitInTheMessageFile", TTrouble::SizeLimit,
       [](OutputsTest& t) {
         t.Hello(LongNpcText);
         t.EarlierOutputs();
       },
       {"hello.ddf"}, {std::string("Cannot write file \"hello.msg\". ") + kTooLarge}, kHelloStopped},
      {"SizeLimitInTheScript", TTrouble::SizeLimit,
       [](OutputsTest& t) {
         t.Hello(nullptr, kLongComment);
         t.EarlierOutputs();
       },
       {"hello.ddf"}, {std::string("Cannot write file \"hello.ssl\". ") + kTooLarge}, kHelloStopped},
      {"ReadOnlyScript", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello();
         t.EarlierOutputs();
         t.ReadOnly(t.Dir("hello.ssl"));
       },
       {"hello.ddf"}, {"Cannot write file \"hello.ssl\". Permission denied"}, kHelloStopped},
      // The message file and the script are written; the listing comes last.
      {"ReadOnlyListing", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello();
         t.Earlier(t.Dir("hello.lst"), "earlier listing\r\n");
         t.ReadOnly(t.Dir("hello.lst"));
       },
       {"hello.ddf"}, {"hello.ddf: no errors.", "Cannot write file \"hello.lst\". Permission denied"}, kHelloFiles},
      {"ReadOnlyOutputFolder", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello(InOutFolder);
         fs::create_directory(t.Dir("out"));
         t.Earlier(t.Dir("out/hello.msg"), "earlier msg\r\n");
         t.Earlier(t.Dir("out/hello.ssl"), "earlier ssl\r\n");
         t.ReadOnly(t.Dir("out"));
       },
       {"hello.ddf"}, {"Cannot create file \"out/hello.msg\". Permission denied"},
       {"hello.ddf", "hello.tpl", "out", "out/hello.msg", "out/hello.ssl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"ReadOnlyWorkingFolder", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello();
         t.EarlierOutputs();
         t.ReadOnly(t.Dir());
       },
       {"hello.ddf"}, {"Cannot create file \"temp_procnames.tmp\". Permission denied"}, kHelloFiles},
      LinkCase("LinkAtTheMessageFile", "hello.msg"),
      LinkCase("LinkAtTheScript", "hello.ssl"),
      LinkCase("LinkAtTheListing", "hello.lst"),
      LinkCase("LinkAtTheNodeHeaders", "temp_procnames.tmp"),
      LinkCase("LinkAtTheNodeProcedures", "temp_code.tmp"),
      {"LinkAtTheConvertersDdf", TTrouble::None,
       [](OutputsTest& t) {
         t.ConfigureZor();
         t.Copy("hello.zor");
         t.LinkAt(t.Dir("hello.ddf"));
       },
       {"hello.zor"}, {"hello.ddf: no errors."}, {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.zor"}, 0},
      IntLinkCase("LinkAtTheCompiledScriptBesideTheScript", [](OutputsTest& t) { return t.Dir("hello.int"); }),
      IntLinkCase("LinkAtTheCompiledScriptInTheScriptsFolder",
                  [](OutputsTest& t) { return t.Scripts() + "/hello.int"; }),
      IntLinkCase("LinkAtThePreprocessedScript", [](OutputsTest& t) { return t.Dir("temp.ssl"); }),
      IntLinkCase("LinkAtTheCompilersOutput", [](OutputsTest& t) { return t.Dir("temp.int"); }),
      // The earlier compiled scripts stay until a new one exists.
      {"CompilerReportsSuccessWithoutOutput", TTrouble::None,
       [](OutputsTest& t) {
         t.Configure();
         t.InstallTools(true, true);
         t.Hello(nullptr, "#standin-compile-silent\n");
         t.Earlier(t.Dir("hello.int"), "earlier int beside\n");
         t.Earlier(t.Scripts() + "/hello.int", "earlier int\n");
       },
       {"hello.ddf", "-int"},
       {"Error while renaming file!\nhello.ddf: no errors.", "The script hello.ssl was not compiled to INT."},
       With(kHelloFiles, {"hello.int"})},
      // The message file and the script are written; nothing is compiled or moved.
      {"TextWithErrorsIsNotCompiled", TTrouble::None,
       [](OutputsTest& t) {
         t.Configure();
         t.InstallTools(true, true);
         t.Hello(WithAnError);
         t.Earlier(t.Scripts() + "/hello.int", "earlier int\n");
       },
       {"hello.ddf", "-int"},
       {"No INT file made: hello.ssl was written from a text with errors.\nCompile completed with 1 error\n"},
       kHelloFiles},
      // Where the files would go else, the filesystem root, a superuser could write; what a
      // failing run put there is removed again.
      {"EmptyDefaultFoldersAreTheCurrentFolder", TTrouble::None,
       [](OutputsTest& t) {
         RootWasClean() = !fs::exists("/hello.msg") && !fs::exists("/hello.ssl");
         t.ConfigureZor("");
         t.Copy("hello.zor");
       },
       {"hello.zor"}, {"hello.ddf: no errors."}, {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.zor"}, 0,
       [] {
         if (!RootWasClean()) return;
         for (const char* path : {"/hello.msg", "/hello.ssl"}) EXPECT_FALSE(fs::remove(path)) << path;
       }},
  };
  return cases;
}

TEST_F(OutputsTest, EarlierFilesSurviveEveryFailure) {
  for (const TOutputCase& c : Cases()) RunCase(c);
}

}  // namespace
}  // namespace compiler
