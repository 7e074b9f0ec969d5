/*
 * Starts programs through posix_spawnp with an argument vector built from the caller's list, so no
 * shell parses any argument. Every text is checked for a zero byte before anything starts.
 * Programs not waited for go into a list shared under a mutex, and each later RunProcess call
 * first reaps those that have ended, so none stays a zombie. A waited program is polled every 100
 * ms.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/errors.h"
#include "platform/files.h"

extern char** environ;

namespace platform {

namespace {

// The message quotes the text up to the zero byte, so "0\0rest" is reported as "0".
void CheckText(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw PlatformError("A program argument holds a zero byte: \"" + text.substr(0, text.find('\0')) +
                        "\"");
}

// Programs started without waiting are reaped later, so that none stays behind as a zombie.
std::mutex& UnwaitedLock() {
  static std::mutex lock;
  return lock;
}
std::vector<pid_t>& Unwaited() {
  static std::vector<pid_t> pids;
  return pids;
}

void ReapUnwaited() {
  std::lock_guard<std::mutex> guard(UnwaitedLock());
  auto& pids = Unwaited();
  for (size_t i = 0; i < pids.size();) {
    int status;
    pid_t r = ::waitpid(pids[i], &status, WNOHANG);
    // A pid leaves the list once it has been reaped or is no longer a child of this process; one
    // still running stays for a later call.
    if (r == pids[i] || (r < 0 && errno == ECHILD))
      pids.erase(pids.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

int32_t WaitForEnd(pid_t pid) {
  for (;;) {
    int status;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : kNoExitCode;
    // An interrupted wait is tried again at once; any other error gives kNoExitCode.
    if (r < 0 && errno != EINTR) return kNoExitCode;
    if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Owns the spawn attributes for the length of one start.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnActions() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The file writer ignores the file size signal in this process; a started program gets the
    // usual reaction back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnActions() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

}  // namespace

int32_t RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options) {
  CheckText(program);
  CheckText(options.directory);
  for (const std::string& a : arguments) CheckText(a);
  ReapUnwaited();

  std::string path = NativePath(program);
  // A relative program path names a file seen from the caller's folder, not from the new one.
  if (!options.directory.empty() && path.find('/') != std::string::npos && path[0] != '/')
    path = std::filesystem::absolute(path).string();
  std::vector<std::string> texts;
  texts.reserve(arguments.size() + 1);
  texts.push_back(path);
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers stay valid because texts is not changed after this point and outlives the spawn.
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  SpawnActions spawn;
  if (options.hidden) {
    // Descriptor 0 opens /dev/null for reading, 1 and 2 for writing, so the standard streams go
    // nowhere.
    for (int fd = 0; fd <= 2; ++fd)
      posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                       0);
  }
  if (!options.directory.empty())
    posix_spawn_file_actions_addchdir_np(&spawn.actions, NativePath(options.directory).c_str());

  pid_t pid;
  if (posix_spawnp(&pid, path.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ) != 0)
    return kNoExitCode;
  if (!options.wait) {
    std::lock_guard<std::mutex> guard(UnwaitedLock());
    Unwaited().push_back(pid);
    return 0;
  }
  return WaitForEnd(pid);
}

}  // namespace platform
