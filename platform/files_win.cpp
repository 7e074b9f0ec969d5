#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/errors.h"
#include "platform/fileid.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"
#include "platform/wintext.h"

// Files through the wide functions: a name is UTF-8 here (or, where it is no UTF-8, in the user's
// code page, as older files hold names), whatever letters it has.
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

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()); }

bool IsFolder(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::atomic<unsigned>& TemporaryCount() {
  static std::atomic<unsigned> count{0};
  return count;
}

}  // namespace

void ReadFilePieces(const std::string& path, const FileSink& sink,
                    const std::function<void(size_t bytes)>& size) {
  if (IsFolder(path)) throw FileError("Cannot read file \"" + path + "\". It is a folder.");
  // Shared for deletion too, so that another run may replace the file while it is read.
  Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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

// A new file beside target, for this write only, opened for writing; its name goes into
// temporary. Made anew (never one that is there), so that no other writer shares it.
HANDLE CreateTemporary(const std::string& target, std::string& temporary) {
  const std::string folder = ExtractFilePath(target);
  // Short enough that the temporary's name stays within a file name's limit.
  const std::string name = ExtractFileName(target).substr(0, 200);
  for (int attempt = 0;; ++attempt) {
    temporary = folder + detail::TemporaryName(name, detail::OwnProcess(), TemporaryCount()++);
    HANDLE h = ::CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = ::GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      temporary.clear();
      throw FileError("Cannot create file \"" + target + "\". " + WindowsErrorText(error));
    }
  }
}

// Writes the content into a new temporary beside the target; the error texts name target.
void WriteTemporary(std::string& temporary, const std::string& target, const FileContent& content) {
  Handle file(CreateTemporary(target, temporary));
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
  const DWORD attributes = Attributes(target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw FileError("Cannot write file \"" + target + "\". It is a folder.");
  // Opened without any access, which neither changes nor waits for what is there.
  Handle existing(::CreateFileW(Wide(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (existing.h != INVALID_HANDLE_VALUE && ::GetFileType(existing.h) != FILE_TYPE_DISK)
    throw FileError("Cannot write file \"" + target + "\". It is not a regular file.");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    throw FileError("Cannot write file \"" + target + "\". It is read-only.");
}

// A temporary not yet in place, and once it is, the old file of its target.
struct PendingFile {
  std::string target;
  std::string temporary;  // empty once in place
  std::string kept;       // once in place: the old file under a temporary name; empty when none
  bool existed = false;   // once in place: there was a file at the target before
};

// The temporary takes the target's name; the old file stays under a temporary name (p.kept) until
// the whole set stands. The old file gets that second name first, so that the target's name is
// never missing, and the new file is renamed over the target in one step. Where that cannot be
// (a file system without second names; a target that a reader holds open, which the system lets
// be renamed but not replaced), the old file is renamed away first. Empty when done, else why
// not; the target is then as it was.
std::string PutInPlace(PendingFile& p) {
  const std::wstring target = Wide(p.target), temporary = Wide(p.temporary);
  p.existed = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!p.existed) {
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), 0)) return WindowsErrorText();
    p.temporary.clear();
    return "";
  }
  // A program that holds the target open without letting it be replaced is told before the old
  // file gets a second name, which could not be removed again while that program holds it.
  HANDLE probe = ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return WindowsErrorText();
  ::CloseHandle(probe);
  const auto keptName = [&p] {
    return ExtractFilePath(p.target) +
           detail::TemporaryName(ExtractFileName(p.target).substr(0, 200), detail::OwnProcess(), TemporaryCount()++);
  };
  std::string linked = keptName();
  if (::CreateHardLinkW(Wide(linked).c_str(), target.c_str(), nullptr)) {
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      p.kept = linked;
      p.temporary.clear();
      return "";
    }
    // The second name goes (while a reader holds the file, only once it lets go).
    if (!::DeleteFileW(Wide(linked).c_str())) return WindowsErrorText();
  }
  const std::string awayName = keptName();
  const std::wstring kept = Wide(awayName);
  if (!::MoveFileExW(target.c_str(), kept.c_str(), 0)) return WindowsErrorText();
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), 0)) {
    const std::string why = WindowsErrorText();
    if (!::MoveFileExW(kept.c_str(), target.c_str(), 0))
      return why + " Its earlier content is in \"" + awayName + "\".";
    return why;
  }
  p.kept = awayName;
  p.temporary.clear();
  return "";
}

// Gives a target that PutInPlace replaced its old state again: the old file, or no file.
bool PutBack(PendingFile& p) {
  if (!p.kept.empty()) {
    if (!::MoveFileExW(Wide(p.kept).c_str(), Wide(p.target).c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
    p.kept.clear();
    return true;
  }
  return p.existed || ::DeleteFileW(Wide(p.target).c_str()) != 0;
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
                                              std::function<void(const FileSink& sink)> produce, size_t) {
  NoteFileWrite(path);
  return std::make_shared<TFileMadeAhead>(FileContent{path, {}, std::move(produce)});
}

// Each file whole into a temporary beside its target, then every temporary put in place, in the
// order given; when one cannot be, those before it get their old files back.
void WriteFiles(const std::vector<FileContent>& given) {
  std::vector<FileContent> files;
  files.reserve(given.size());
  for (const FileContent& f : given) {
    files.push_back(f.madeAhead ? f.madeAhead->Content : f);
    if (!f.madeAhead) NoteFileWrite(f.path);
  }
  std::vector<PendingFile> pending(files.size());
  // Whatever ends the write, the temporaries not in place go; so do the old files once every new
  // one stands.
  struct TCleanUp {
    std::vector<PendingFile>& files;
    ~TCleanUp() {
      for (const PendingFile& p : files) {
        if (!p.temporary.empty()) ::DeleteFileW(Wide(p.temporary).c_str());
        if (!p.kept.empty()) ::DeleteFileW(Wide(p.kept).c_str());
      }
    }
  } cleanUp{pending};
  for (size_t k = 0; k < files.size(); ++k) {
    pending[k].target = files[k].path;
    CheckReplaceable(files[k].path);
    WriteTemporary(pending[k].temporary, files[k].path, files[k]);
  }
  std::vector<PendingFile*> inOrder;
  for (PendingFile& p : pending) inOrder.push_back(&p);
  detail::PutSetInPlace(inOrder, PutInPlace, PutBack);
}

bool FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) { return IsFolder(path); }

std::FILE* OpenFile(const std::string& path, const char* mode) { return ::_wfopen(Wide(path).c_str(), Wide(mode).c_str()); }

bool SameFile(const std::string& a, const std::string& b) {
  const std::string identity = FileIdentity(a);
  return !identity.empty() && identity == FileIdentity(b);
}

bool DeleteFile(const std::string& path) {
  NoteFileWrite(path);
  return ::DeleteFileW(Wide(path).c_str()) != 0;
}

void MoveFile(const std::string& from, const std::string& to) {
  NoteFileWrite(from);
  NoteFileWrite(to);
  // Across drives the system copies and removes the original, as a move between drives does.
  if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
    throw FileError("Cannot move file \"" + from + "\" to \"" + to + "\". " + WindowsErrorText());
}

std::string NativePath(const std::string& path) { return path; }

FileInfo GetFileInfo(const std::string& path) {
  FileInfo info;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return info;
  info.exists = true;
  info.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.modified = UnixSeconds(data.ftLastWriteTime);
  info.accessed = UnixSeconds(data.ftLastAccessTime);
  // Windows keeps the time the file was made where POSIX keeps its last status change.
  info.changed = UnixSeconds(data.ftCreationTime);
  return info;
}

namespace detail {

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW(Wide(JoinPath(folder.empty() ? "." : folder, "*")).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(Utf8(found.cFileName));
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return names;
}

// A process that is there, also one that this user may not look into.
bool ProcessRuns(uint64_t pid) {
  if (pid > 0xFFFFFFFFull) return false;
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return runs;
}

uint64_t OwnProcess() { return ::GetCurrentProcessId(); }

}  // namespace detail

}  // namespace platform
