#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/errors.h"
#include "platform/fileid.h"
#include "platform/files.h"

// flock on a file opened for writing, so that it holds on network folders too, where the system
// emulates it with a record lock.
namespace platform::detail {

namespace {

// How often a held lock is tried again while it is waited for.
constexpr std::chrono::milliseconds kRetry{20};

[[noreturn]] void Fail(const char* verb, const std::string& path, int error) {
  throw FileError(std::string("Cannot ") + verb + " file \"" + path + "\". " + std::strerror(error));
}

}  // namespace

intptr_t AcquireLockFile(const std::string& path, std::chrono::milliseconds limit,
                         const std::function<void()>& onWait) {
  const std::string native = NativePath(path);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool waiting = false;
  for (;;) {
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      const int error = errno;
      // A lock file that is there but not to be written is no lock to wait for; nor is a folder
      // that takes no file.
      struct stat st;
      const bool there = ::stat(native.c_str(), &st) == 0;
      if ((error == EACCES || error == EROFS || error == EPERM) && !there)
        FailFolderTakesNoFile(path, std::strerror(error));
      Fail(error == EACCES && there ? "write" : "create", path, error);
    }
    // Tried again and again rather than waited for in the system, so that the wait has its limit.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        if (error != EWOULDBLOCK) Fail("lock", path, error);
        FailWaitLimit(path, limit);
      }
      if (!waiting && onWait) onWait();
      waiting = true;
      std::this_thread::sleep_for(kRetry);
    }
    // The holder before removed the file on its release: a lock on that file holds nothing, and
    // the file now at the path (if any) is the one to wait for.
    struct stat held, now;
    if (::fstat(fd, &held) == 0 && ::stat(native.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
      return fd;
    ::close(fd);
  }
}

void ReleaseLockFile(const std::string& path, intptr_t lock) {
  // Removed while still locked, so that nobody locks the file that is going.
  ::unlink(NativePath(path).c_str());
  ::close(static_cast<int>(lock));
}

std::string LockKey(const std::string& path) {
  const std::string native = NativePath(path);
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  if (const std::string identity = FileIdentity(folder); !identity.empty())
    return identity + "/" + (slash == std::string::npos ? native : native.substr(slash + 1));
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(native, ec);
  if (ec) return path;
  return full.lexically_normal().string();
}

}  // namespace platform::detail
