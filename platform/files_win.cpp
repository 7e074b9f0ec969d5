#include "platform/files.h"

#include <algorithm>
#include <cstdint>

#include "platform/errors.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"

// Files through the A (ANSI) functions: the bytes of a name reach the system as the user's code
// page has them, never re-encoded.
namespace platform {


namespace {

// Closes a file handle when it goes.
struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// Seconds since 1970 of a file time (100 ns steps since 1601).
int64_t UnixSeconds(const FILETIME& t) {
  const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void ReadFilePieces(const std::string& path, const FileSink& sink,
                    const std::function<void(size_t bytes)>& size) {
  if (IsFolder(path)) throw FileError("Cannot read file \"" + path + "\". It is a folder.");
  Handle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.h == INVALID_HANDLE_VALUE)
    throw FileError("Cannot open file \"" + path + "\". " + WindowsErrorText());
  // Only files on a disk are read: a device ("NUL", "CON") or a pipe may never end.
  if (::GetFileType(file.h) != FILE_TYPE_DISK)
    throw FileError("Cannot read file \"" + path + "\". It is not a regular file.");
  LARGE_INTEGER bytes{};
  if (size && ::GetFileSizeEx(file.h, &bytes)) size(static_cast<size_t>(bytes.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.h, buf, sizeof buf, &n, nullptr))
      throw FileError("Cannot read file \"" + path + "\". " + WindowsErrorText());
    if (n == 0) break;
    sink(std::string_view(buf, n));
  }
}

namespace {

// Writes the content into the empty file at temp that GetTempFileName made for this write; the
// error texts name target. The file is opened as it is: were it deleted and made anew, another
// program writing into the same folder could reserve the free name in between.
void WriteReserved(const std::string& temp, const std::string& target, const FileContent& content) {
  Handle file(::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.h == INVALID_HANDLE_VALUE)
    throw FileError("Cannot create file \"" + target + "\". " + WindowsErrorText());
  auto write = [&file, &target](std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
      DWORD n = 0;
      if (!::WriteFile(file.h, bytes.data() + done, chunk, &n, nullptr) || n == 0)
        throw FileError("Cannot write file \"" + target + "\". " + WindowsErrorText());
      done += n;
    }
  };
  if (content.produce)
    content.produce(write);
  else
    write(content.bytes);
  HANDLE h = file.h;
  file.h = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(h)) throw FileError("Cannot write file \"" + target + "\". " + WindowsErrorText());
}

// A target that may not be replaced: a folder, a device ("NUL", "COM1", in any folder and with
// any ending), or a read-only file. Refused before anything of the set is replaced; a rename
// onto a device would fail only after earlier targets were replaced.
void CheckReplaceable(const std::string& target) {
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw FileError("Cannot write file \"" + target + "\". It is a folder.");
  // Opened without any access, which neither changes nor waits for what is there.
  Handle existing(::CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (existing.h != INVALID_HANDLE_VALUE && ::GetFileType(existing.h) != FILE_TYPE_DISK)
    throw FileError("Cannot write file \"" + target + "\". It is not a regular file.");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    throw FileError("Cannot write file \"" + target + "\". It is read-only.");
}

}  // namespace

// Large files are read here as everywhere else: there is no mapping to hold.
void MapLargeInputFiles() {}
std::string ChangedInputFile() { return std::string(); }
SharedText ReadFileShared(const std::string& path) { return ShareText(ReadFileBytes(path)); }

// A file made ahead is made by WriteFiles in its turn: its content is only kept until then.
class TFileMadeAhead {
 public:
  explicit TFileMadeAhead(FileContent content) : Content(std::move(content)) {}
  FileContent Content;
};

std::shared_ptr<TFileMadeAhead> MakeFileAhead(const std::string& path,
                                              std::function<void(const FileSink& sink)> produce) {
  NoteFileWrite(path);
  return std::make_shared<TFileMadeAhead>(FileContent{path, {}, std::move(produce)});
}

// Each file whole into a temporary beside its target, then every temporary renamed over its
// target with MoveFileEx (MOVEFILE_REPLACE_EXISTING), in the order given.
void WriteFiles(const std::vector<FileContent>& given) {
  std::vector<FileContent> files;
  files.reserve(given.size());
  for (const FileContent& f : given) {
    files.push_back(f.madeAhead ? f.madeAhead->Content : f);
    if (!f.madeAhead) NoteFileWrite(f.path);
  }
  std::vector<std::string> temps;
  auto removeTemps = [&](size_t from) {
    for (size_t k = from; k < temps.size(); ++k) ::DeleteFileA(temps[k].c_str());
  };
  try {
    for (const FileContent& f : files) {
      CheckReplaceable(f.path);
      const std::string folder = ExtractFilePath(f.path);
      char temp[MAX_PATH * 4];
      if (!::GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "zor", 0, temp))
        throw FileError("Cannot create file \"" + f.path + "\". " + WindowsErrorText());
      temps.push_back(temp);
      WriteReserved(temp, f.path, f);
    }
  } catch (...) {
    removeTemps(0);
    throw;
  }
  for (size_t k = 0; k < files.size(); ++k) {
    if (!::MoveFileExA(temps[k].c_str(), files[k].path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const std::string why = WindowsErrorText();
      removeTemps(k);
      throw FileError("Cannot write file \"" + files[k].path + "\". " + why);
    }
  }
}

bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) { return IsFolder(path); }

bool DeleteFile(const std::string& path) {
  NoteFileWrite(path);
  return ::DeleteFileA(path.c_str()) != 0;
}

void MoveFile(const std::string& from, const std::string& to) {
  NoteFileWrite(from);
  NoteFileWrite(to);
  // Across drives the system copies and removes the original, as a move between drives does.
  if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
    throw FileError("Cannot move file \"" + from + "\" to \"" + to + "\". " + WindowsErrorText());
}

std::string NativePath(const std::string& path) { return path; }

FileInfo GetFileInfo(const std::string& path) {
  FileInfo info;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return info;
  info.exists = true;
  info.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.modified = UnixSeconds(data.ftLastWriteTime);
  info.accessed = UnixSeconds(data.ftLastAccessTime);
  // Windows keeps the time the file was made where POSIX keeps its last status change.
  info.changed = UnixSeconds(data.ftCreationTime);
  return info;
}

}  // namespace platform
