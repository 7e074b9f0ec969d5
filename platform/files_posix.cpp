#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/errors.h"

namespace platform {

namespace {

std::string Reason() { return std::strerror(errno); }

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

size_t NameStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i;
  return 0;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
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
  // The buffer gets the file's size at once, with room for one more byte, which the scanners
  // append; a file that grows meanwhile is read to its end all the same.
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size) + 1);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const std::string why = Reason();
      ::close(fd);
      throw FileError("Cannot read file \"" + path + "\". " + why);
    }
  }
  ::close(fd);
  return data;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  NoteFileWrite(path);
  // Opened without waiting: a named pipe that nobody reads fails here instead of stopping the
  // run; once open, the file is written as usual.
  const int fd = ::open(NativePath(path).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError("Cannot create file \"" + path + "\". " + Reason());
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      const std::string why = n < 0 ? Reason() : "Nothing was written.";
      ::close(fd);
      throw FileError("Cannot write file \"" + path + "\". " + why);
    }
  }
  if (::close(fd) != 0) throw FileError("Cannot write file \"" + path + "\". " + Reason());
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

// The folder part of a POSIX path: "." for a bare name.
std::string PosixFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string NativePath(const std::string& path) {
  if (path.find('\\') == std::string::npos) return path;
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  // A '\' is an ordinary character in a POSIX name: a file of that very name is meant, and so is
  // a new one whose name read with separators would lie in a folder that does not exist.
  if (Exists(path) || (!Exists(PosixFolder(out)) && Exists(PosixFolder(path)))) return path;
  return out;
}

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileExt(const std::string& path) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) return "";
  return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
  return folder + "/";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return IncludeTrailingPathDelimiter(folder) + name;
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
