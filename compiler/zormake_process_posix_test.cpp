// The POSIX parts of running the program as a process: fork and exec, and a registry of its own
// for each test (XDG_CONFIG_HOME pointing into the test's root folder).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "compiler/zormake_process.h"

// The test process's own environment; RunProcess copies it for the child, except HOME and
// XDG_CONFIG_HOME.
extern char** environ;

namespace compiler {
namespace process_test {

TResult RunProcess(const std::vector<std::string>& commandLine, const std::string& root, const TStart& start,
                   const std::string& outFile, const std::string& errFile) {
  // argv points into this copy, so texts must live until execve; both vectors are built before
  // fork, so the child needs no allocation.
  std::vector<std::string> texts = commandLine;
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  // 16 and 5 are the lengths of "XDG_CONFIG_HOME=" and "HOME=", so only those exact variables are
  // dropped before both are set again below the root.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0) env.push_back(*e);
  // The program thus finds the file that SetInstallPath writes under root/config/zor.
  env.push_back("XDG_CONFIG_HOME=" + root + "/config");
  env.push_back("HOME=" + root);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  TResult result;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed redirect or chdir ends the child with 126, a failed execve with 127; inChild runs
    // after chdir, just before exec.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(start.folder.c_str()) != 0)
      ::_exit(126);
    if (start.inChild) start.inChild();
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  // Polls every 10 ms; 120 * 100 polls of 10 ms make the two-minute limit, after which the child
  // is killed and reaped.
  for (int waited = 0;; ++waited) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    // EINTR polls again; any other error leaves status at 0.
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (waited == 120 * 100) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      ADD_FAILURE() << "zormake did not end";
      break;
    }
    ::usleep(10000);
  }
  // A child ended by a signal gives -1.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // ru_maxrss counts kilobytes, so 2048 becomes 2097152 bytes.
  result.peakBytes = usage.ru_maxrss * 1024L;  // kilobytes on Linux
  result.out = ReadFileBytes(outFile);
  result.err = ReadFileBytes(errFile);
  return result;
}

// The registry is a file of the test's own root folder; nobody else reads it.
TRegistry::TRegistry(const std::string& root) : root_(root) {}
TRegistry::~TRegistry() = default;

void TRegistry::SetInstallPath(const std::string& installPath) {
  fs::create_directories(root_ + "/config/zor");
  WriteFileBytes(root_ + "/config/zor/registry.ini",
                 "[Software\\ZOR Dialogue Tool]\ninstallpath=" + installPath + "\n");
}

void TRegistry::Clear() {
  std::error_code ec;
  fs::remove_all(root_ + "/config/zor", ec);
}

std::string NoSuchFileReason() { return "No such file or directory"; }
std::string NoSuchFolderReason() { return "No such file or directory"; }
std::string NoSuchPathReason() { return "No such file or directory"; }
std::string NotAFolderReason() { return "Not a directory"; }
std::string NullDevice() { return "/dev/null"; }

void MakeWritable(const std::string& path) {
  std::error_code ec;
  // A link is skipped, so its target's permissions are left as they are.
  if (fs::is_symlink(fs::symlink_status(path, ec))) return;
  // Adds owner read, write and execute, keeping every other bit; errors are ignored.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
}

}  // namespace process_test
}  // namespace compiler
