#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/errors.h"

namespace platform {


namespace {

std::string Reason() { return std::strerror(errno); }

}  // namespace

void ReadFilePieces(const std::string& path, const FileSink& sink,
                    const std::function<void(size_t bytes)>& size) {
  // Opened without waiting, so that a named pipe in place of a file cannot stop the run; only
  // regular files are read, since a device or pipe may never end.
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FileError("Cannot open file \"" + path + "\". " + Reason());
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    const std::string why = !known                 ? Reason()
                            : S_ISDIR(st.st_mode) ? "It is a folder."
                                                  : "It is not a regular file.";
    ::close(fd);
    throw FileError("Cannot read file \"" + path + "\". " + why);
  }
  try {
    if (size) size(static_cast<size_t>(st.st_size));
    // A file that grows meanwhile is read to its end all the same.
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        sink(std::string_view(buf, static_cast<size_t>(n)));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        const std::string why = Reason();
        throw FileError("Cannot read file \"" + path + "\". " + why);
      }
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

namespace {

// A file size limit (RLIMIT_FSIZE) ends the process by SIGXFSZ at the first write beyond it, which
// would leave the temporary file behind. Ignored, the write fails with EFBIG instead and the
// temporary is removed. A handler that the host program installed is left in place.
void IgnoreFileSizeSignal() {
  static const bool done = [] {
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO))
      ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)done;
}

// A temporary file not yet renamed over its target.
struct PendingFile {
  std::string target;     // as the caller named it, for messages
  std::string native;     // the target as opened
  std::string temporary;  // beside the target; empty once renamed
};

// Removes the temporaries that were not renamed, whatever ends the write.
class PendingSet {
 public:
  ~PendingSet() {
    for (const PendingFile& f : files_)
      if (!f.temporary.empty()) ::unlink(f.temporary.c_str());
  }
  std::vector<PendingFile>& Files() { return files_; }

 private:
  std::vector<PendingFile> files_;
};

[[noreturn]] void Fail(const char* verb, const std::string& target, const std::string& why) {
  throw FileError(std::string("Cannot ") + verb + " file \"" + target + "\". " + why);
}

// Refuses a target that must not be replaced; returns the permission bits of a regular file there
// (-1 when there is none, or a link).
int CheckTarget(const std::string& target, const std::string& native) {
  struct stat st;
  // Nothing there (or a folder that cannot be searched, which creating the temporary reports).
  if (::lstat(native.c_str(), &st) != 0) return -1;
  if (S_ISLNK(st.st_mode)) return -1;
  if (S_ISDIR(st.st_mode)) Fail("write", target, "It is a folder.");
  if (!S_ISREG(st.st_mode)) Fail("write", target, "It is not a regular file.");
  // A read-only file is the user's wish to keep it: a rename would pass over it unasked.
  if (::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0) Fail("write", target, Reason());
  return static_cast<int>(st.st_mode & 0777);
}

// A new file beside the target, opened for writing; its name goes into `temporary`.
int CreateTemporary(const std::string& target, const std::string& native, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const size_t nameStart = native.rfind('/') == std::string::npos ? 0 : native.rfind('/') + 1;
  // Short enough that the temporary's name stays within a file name's limit.
  const std::string name = native.substr(nameStart, 200);
  for (int attempt = 0;; ++attempt) {
    temporary = native.substr(0, nameStart) + "." + name + "." + std::to_string(::getpid()) + "." +
                std::to_string(counter++) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 100) {
      const std::string why = Reason();
      temporary.clear();
      Fail("create", target, why);
    }
  }
}

void WriteBytes(int fd, std::string_view bytes, const std::string& target) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      Fail("write", target, n < 0 ? Reason() : "Nothing was written.");
    }
  }
}

// The file's content into fd, which is closed in every case.
void WriteAll(int fd, const FileContent& file, const std::string& target) {
  try {
    if (file.produce)
      file.produce([fd, &target](std::string_view piece) { WriteBytes(fd, piece, target); });
    else
      WriteBytes(fd, file.bytes, target);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) Fail("write", target, Reason());
}

}  // namespace

void WriteFiles(const std::vector<FileContent>& files) {
  // Every target is seen before anything is written, so that a refusal stops the whole set.
  for (const FileContent& file : files) NoteFileWrite(file.path);
  IgnoreFileSizeSignal();
  PendingSet pending;
  pending.Files().reserve(files.size());
  for (const FileContent& file : files) {
    PendingFile& p = pending.Files().emplace_back();
    p.target = file.path;
    p.native = NativePath(file.path);
    const int mode = CheckTarget(p.target, p.native);
    const int fd = CreateTemporary(p.target, p.native, p.temporary);
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
      const std::string why = Reason();
      ::close(fd);
      Fail("write", p.target, why);
    }
    WriteAll(fd, file, p.target);
  }
  for (PendingFile& p : pending.Files()) {
    if (::rename(p.temporary.c_str(), p.native.c_str()) != 0) Fail("write", p.target, Reason());
    p.temporary.clear();
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  NoteFileWrite(path);
  return std::remove(NativePath(path).c_str()) == 0;
}

void MoveFile(const std::string& from, const std::string& to) {
  NoteFileWrite(from);
  NoteFileWrite(to);
  if (std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0) return;
  if (errno != EXDEV)
    throw FileError("Cannot move file \"" + from + "\" to \"" + to + "\". " + Reason());
  // Another file system: copy, then remove the original, as a move between drives does.
  WriteFileBytes(to, ReadFileBytes(from));
  DeleteFile(from);
}

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string NativePath(const std::string& path) {
  if (path.find('\\') == std::string::npos) return path;
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  // A '\' is an ordinary character in a POSIX name: a file of that very name is meant. Any other
  // name is read with separators, so that a folder that does not exist is an error where the
  // name is opened, rather than a file of the whole name in the current folder.
  if (Exists(path)) return path;
  return out;
}

FileInfo GetFileInfo(const std::string& path) {
  FileInfo info;
  struct stat st;
  if (::stat(NativePath(path).c_str(), &st) != 0) return info;
  info.exists = true;
  info.size = st.st_size;
  info.modified = st.st_mtime;
  info.accessed = st.st_atime;
  info.changed = st.st_ctime;
  return info;
}

}  // namespace platform
