#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"

// flock on a file opened for writing, so that it holds on network folders too, where the system
// emulates it with a record lock.
namespace platform::detail {

namespace {

[[noreturn]] void Fail(const char* verb, const std::string& path, int error) {
  throw FileError(std::string("Cannot ") + verb + " file \"" + path + "\". " + std::strerror(error));
}

}  // namespace

intptr_t AcquireLockFile(const std::string& path) {
  const std::string native = NativePath(path);
  for (;;) {
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) Fail("create", path, errno);
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int error = errno;
      ::close(fd);
      Fail("lock", path, error);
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

}  // namespace platform::detail
