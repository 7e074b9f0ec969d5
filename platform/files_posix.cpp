#include "platform/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/errors.h"
#include "platform/pathguard.h"

namespace platform {

namespace {

std::string Reason() { return std::strerror(errno); }

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

size_t NameStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i;
  return 0;
}

// The path as it is opened; FileError with what (as "open" or "create") when the guard refuses it.
std::string GuardedPath(const std::string& path, const char* what) {
  std::string native = NativePath(path);
  if (!PathAllowed(native))
    throw FileError("Cannot " + std::string(what) + " file \"" + path + "\". The path is not allowed here.");
  return native;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::FILE* f = std::fopen(GuardedPath(path, "open").c_str(), "rb");
  if (!f) throw FileError("Cannot open file \"" + path + "\". " + Reason());
  // The buffer gets the file's size at once, with room for one more byte, which the scanners
  // append; a file that grows meanwhile is read to its end all the same.
  std::string data;
  struct stat st;
  if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(static_cast<size_t>(st.st_size) + 1);
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw FileError("Cannot read file \"" + path + "\". " + Reason());
  return data;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(GuardedPath(path, "create").c_str(), "wb");
  if (!f) throw FileError("Cannot create file \"" + path + "\". " + Reason());
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw FileError("Cannot write file \"" + path + "\". " + Reason());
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
  const std::string native = NativePath(path);
  return PathAllowed(native) && std::remove(native.c_str()) == 0;
}

void MoveFile(const std::string& from, const std::string& to) {
  if (std::rename(GuardedPath(from, "move").c_str(), GuardedPath(to, "move").c_str()) == 0) return;
  if (errno != EXDEV)
    throw FileError("Cannot move file \"" + from + "\" to \"" + to + "\". " + Reason());
  // Another file system: copy, then remove the original, as a move between drives does.
  WriteFileBytes(to, ReadFileBytes(from));
  DeleteFile(from);
}

std::string NativePath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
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
