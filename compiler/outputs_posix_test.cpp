// The outputs cases that only POSIX can make (a full disk, a file size limit, read-only folders,
// links at the output names), and how POSIX makes the troubles of every outputs case.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compiler/outputs_process.h"

namespace compiler {
namespace process_test {
namespace {

constexpr rlim_t kSizeLimit = 16384;
constexpr size_t kRoom = 16384;
constexpr size_t kDiskSize = 512 * 1024;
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

// As long as kLongText, in messages that the game takes (each at most 1,023 characters and a
// text of its own).
std::string LongNpcText(std::string ddf) {
  std::string texts;
  for (size_t i = 0; i * 1000 < kLongText.size(); ++i)
    texts += (i ? "\" + \"" : "") + std::to_string(i) + kLongText.substr(0, 1000);
  return ReplaceAll(ddf, "Hello there.", texts);
}
std::string InOutFolder(std::string ddf) {
  return ReplaceAll(ReplaceAll(ddf, "\"hello.msg\"", "\"out/hello.msg\""), "\"hello.ssl\"", "\"out/hello.ssl\"");
}
// A link at an output name to a file outside the working folder, which must be unchanged.
void LinkAt(OutputsTest& t, const std::string& path) {
  const std::string target = t.Root() + "/elsewhere/" + platform::ExtractFileName(path);
  fs::create_directories(t.Root() + "/elsewhere");
  t.Earlier(target, "not to be written\n");
  fs::create_symlink(target, path);
  t.Linked(path);
}

// A case per output name: a link there is replaced by the new file.
TOutputCase LinkCase(const char* name, const char* output) {
  return {name, TTrouble::None,
          [output](OutputsTest& t) {
            t.Hello();
            LinkAt(t, t.Dir(output));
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
            LinkAt(t, where(t));
          },
          {"hello.ddf", "-int"}, {"Output file: ", "hello.ddf: no errors."}, kHelloFiles, 0};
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
      {"ReadOnlyOutputFolder", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello(InOutFolder);
         fs::create_directory(t.Dir("out"));
         t.Earlier(t.Dir("out/hello.msg"), "earlier msg\r\n");
         t.Earlier(t.Dir("out/hello.ssl"), "earlier ssl\r\n");
         t.ReadOnly(t.Dir("out"));
       },
       {"hello.ddf"}, {"Cannot create file \"out/hello.msg\". Permission denied"},
       {"hello.ddf", "hello.tpl", "out", "out/hello.msg", "out/hello.ssl"}},
      {"ReadOnlyWorkingFolder", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello();
         t.EarlierOutputs();
         t.ReadOnly(t.Dir());
       },
       {"hello.ddf"}, {"Cannot create file \"temp_files.lock\". Permission denied"}, kHelloFiles},
      LinkCase("LinkAtTheMessageFile", "hello.msg"),
      LinkCase("LinkAtTheScript", "hello.ssl"),
      LinkCase("LinkAtTheListing", "hello.lst"),
      LinkCase("LinkAtTheNodeHeaders", "temp_procnames.tmp"),
      LinkCase("LinkAtTheNodeProcedures", "temp_code.tmp"),
      {"LinkAtTheConvertersDdf", TTrouble::None,
       [](OutputsTest& t) {
         t.ConfigureZor();
         t.Copy("hello.zor");
         LinkAt(t, t.Dir("hello.ddf"));
       },
       {"hello.zor"}, {"hello.ddf: no errors."}, {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.zor"}, 0},
      IntLinkCase("LinkAtTheCompiledScriptBesideTheScript", [](OutputsTest& t) { return t.Dir("hello.int"); }),
      IntLinkCase("LinkAtTheCompiledScriptInTheScriptsFolder",
                  [](OutputsTest& t) { return t.Scripts() + "/hello.int"; }),
      IntLinkCase("LinkAtThePreprocessedScript", [](OutputsTest& t) { return t.Dir("temp.ssl"); }),
      IntLinkCase("LinkAtTheCompilersOutput", [](OutputsTest& t) { return t.Dir("temp.int"); }),
  };
  return cases;
}

}  // namespace

bool PlanTrouble(const char* caseName, const std::string& root, TRunPlan& plan) {
  if (plan.trouble == TTrouble::FullDisk) {
    auto disk = std::make_shared<TSmallDisk>(root + "/disk", kDiskSize);
    if (!disk->Path().empty()) {
      plan.dir = disk->Path();
      plan.keep = disk;
    } else {
      // No namespaces of our own here: a file size limit stands in for the full disk.
      std::cout << caseName << ": no small filesystem can be made here; a file size limit stands in\n";
      plan.trouble = TTrouble::SizeLimit;
      for (std::string& m : plan.messages) m = ReplaceAll(m, kNoSpace, kTooLarge);
      plan.files.erase(std::remove(plan.files.begin(), plan.files.end(), "filler"), plan.files.end());
    }
  }
  if (plan.trouble == TTrouble::OrdinaryUser && HowToDropRights() == TDrop::Impossible) {
    std::cout << caseName << ": skipped, the superuser cannot drop its rights here\n";
    return false;
  }
  return true;
}

void ArmTrouble(const std::string& root, TRunPlan& plan) {
  if (plan.trouble == TTrouble::FullDisk) {
    struct statvfs st;
    ASSERT_EQ(::statvfs(plan.dir.c_str(), &st), 0);
    const size_t free = static_cast<size_t>(st.f_bavail) * st.f_frsize;
    ASSERT_GT(free, kRoom);
    WriteFileBytes(plan.dir + "/filler", std::string(free - kRoom, '\0'));
  }
  if (plan.trouble == TTrouble::SizeLimit) plan.start.inChild = LimitFileSize;
  if (plan.trouble != TTrouble::OrdinaryUser) return;
  if (HowToDropRights() == TDrop::AsNobody) {
    GiveToNobody(root);
    plan.start.inChild = BecomeNobody;
  }
  if (HowToDropRights() == TDrop::InUserNamespace) plan.start.inChild = BecomeUser1000;
}

// "." + name + "." + process + "." + count + ".tmp".
bool IsReplacementTemporary(const std::string& name) {
  return name.size() > 5 && name[0] == '.' && name.ends_with(".tmp");
}

std::string ReadOnlyReason() { return "Permission denied"; }

TEST_F(OutputsTest, EarlierFilesSurviveAFullDiskLimitsReadOnlyFoldersAndLinks) {
  for (const TOutputCase& c : Cases()) RunCase(c);
}

}  // namespace process_test
}  // namespace compiler
