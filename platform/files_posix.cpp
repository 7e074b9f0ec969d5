#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>

#include "platform/errors.h"
#include "platform/fileid.h"
#include "platform/task.h"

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

// ---- mapped input files ----

// Files smaller than this are read: their copy costs less than setting up a mapping.
constexpr off_t kSmallestMappedFile = 64 << 10;

std::atomic<bool> g_mapLargeFiles{false};

// A mapped file, in a fixed table that the bus-error handler reads without locking.
struct TMappedSlot {
  std::atomic<uintptr_t> Begin{0};  // 0: free
  std::atomic<uintptr_t> End{0};    // the mapping's end, whole pages
  std::atomic<bool> Lost{false};    // the file was cut short under the mapping
};
std::array<TMappedSlot, 64> g_mapped;
struct sigaction g_busBefore;

// A read of a mapped page whose part of the file is gone: the whole mapping becomes zero pages,
// which the scanners read as the end of the text, and the loss is noted. A fault elsewhere takes
// the action that was installed before, from now on.
void OnBusError(int sig, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (TMappedSlot& slot : g_mapped) {
    const uintptr_t begin = slot.Begin.load();
    const uintptr_t end = slot.End.load();
    if (begin == 0 || at < begin || at >= end) continue;
    ::mmap(reinterpret_cast<void*>(begin), end - begin, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    slot.Lost.store(true);
    return;
  }
  ::sigaction(SIGBUS, &g_busBefore, nullptr);
  if (info->si_code <= 0) {
    ::raise(sig);  // sent, not a fault: the access is not repeated
  } else if (!(g_busBefore.sa_flags & SA_SIGINFO) && g_busBefore.sa_handler != SIG_DFL &&
             g_busBefore.sa_handler != SIG_IGN) {
    g_busBefore.sa_handler(sig);
  } else if (g_busBefore.sa_flags & SA_SIGINFO) {
    g_busBefore.sa_sigaction(sig, info, context);
  }
}

// A held mapping: the file stays open, so that a change of it can be seen when outputs are about
// to be replaced.
struct TMappedFile {
  std::string Path;
  int Fd = -1;
  struct stat Seen {};
  TMappedSlot* Slot = nullptr;
  std::string_view View;
  ~TMappedFile() {
    const uintptr_t begin = Slot->Begin.load();
    ::munmap(reinterpret_cast<void*>(begin), Slot->End.load() - begin);
    ::close(Fd);
    Slot->Lost.store(false);
    Slot->End.store(0);
    Slot->Begin.store(0);
  }
};

std::mutex g_heldMutex;
std::vector<TMappedFile*> g_held;  // every mapping that is held now

bool SameFile(const struct stat& a, const struct stat& b) {
  // Size and time of the last write: what a change of the content moves. Not the status time,
  // which also moves when an output replaces the file's name.
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The file mapped, or nullptr where it is not to be or cannot be: then it is read.
SharedText MapFile(const std::string& path) {
  if (!g_mapLargeFiles.load()) return nullptr;
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  const off_t page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
  // The 0 byte after the text is the rest of its last page, which the system fills with zeros;
  // a file that fills its last page has none.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kSmallestMappedFile || page <= 0 ||
      st.st_size % page == 0 || static_cast<uint64_t>(st.st_size) > SIZE_MAX / 2) {
    ::close(fd);
    return nullptr;
  }
  TMappedSlot* slot = nullptr;
  for (TMappedSlot& s : g_mapped) {
    uintptr_t expected = 0;
    // Taken with a placeholder address until the mapping exists.
    if (s.Begin.compare_exchange_strong(expected, 1)) {
      slot = &s;
      break;
    }
  }
  if (!slot) {
    ::close(fd);
    return nullptr;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  const size_t whole = (size + static_cast<size_t>(page) - 1) / static_cast<size_t>(page) * static_cast<size_t>(page);
  void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (at == MAP_FAILED) {
    slot->Begin.store(0);
    ::close(fd);
    return nullptr;
  }
  slot->End.store(reinterpret_cast<uintptr_t>(at) + whole);
  slot->Begin.store(reinterpret_cast<uintptr_t>(at));
  std::shared_ptr<TMappedFile> held(new TMappedFile, [](TMappedFile* f) {
    {
      std::lock_guard<std::mutex> lock(g_heldMutex);
      g_held.erase(std::find(g_held.begin(), g_held.end(), f));
    }
    delete f;
  });
  held->Path = path;
  held->Fd = fd;
  held->Seen = st;
  held->Slot = slot;
  held->View = std::string_view(static_cast<const char*>(at), size);
  {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    g_held.push_back(held.get());
  }
  return SharedText(held, &held->View);
}

}  // namespace

void MapLargeInputFiles() {
  struct sigaction now {};
  if (::sigaction(SIGBUS, nullptr, &now) != 0) return;
  if (!((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnBusError)) {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &g_busBefore) != 0) return;
  }
  g_mapLargeFiles.store(true);
}

std::string ChangedInputFile() {
  std::lock_guard<std::mutex> lock(g_heldMutex);
  for (const TMappedFile* f : g_held) {
    struct stat now;
    if (f->Slot->Lost.load() || ::fstat(f->Fd, &now) != 0 || !SameFile(now, f->Seen)) return f->Path;
  }
  return std::string();
}

SharedText ReadFileShared(const std::string& path) {
  if (SharedText mapped = MapFile(path)) return mapped;
  return ShareText(ReadFileBytes(path));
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
  std::string kept;       // once in place: the old file under a temporary name; empty when none
  bool existed = false;   // once in place: there was a file (or link) at the target before
};

// Removes the temporaries that were not renamed, whatever ends the write, and the old files
// kept for a set that is not to be put back.
class PendingSet {
 public:
  ~PendingSet() {
    for (const PendingFile& f : files_) {
      if (!f.temporary.empty()) ::unlink(f.temporary.c_str());
      if (!f.kept.empty()) ::unlink(f.kept.c_str());
    }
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
std::atomic<unsigned> g_temporaryCount{0};

int CreateTemporary(const std::string& target, const std::string& native, std::string& temporary) {
  std::atomic<unsigned>& counter = g_temporaryCount;
  const size_t nameStart = native.rfind('/') == std::string::npos ? 0 : native.rfind('/') + 1;
  // Short enough that the temporary's name stays within a file name's limit.
  const std::string name = native.substr(nameStart, 200);
  for (int attempt = 0;; ++attempt) {
    temporary = native.substr(0, nameStart) + detail::TemporaryName(name, detail::OwnProcess(), counter++);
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

// The temporary takes the target's name; the old file stays under a temporary name (p.kept) until
// the whole set stands. Over an existing file the two names are swapped, in one step so that the
// target is never missing. A plain rename over a file makes ext4 start writing the new file out
// inside the rename, and a compile repeated soon after then waits for those blocks to be freed
// (and, with online discard, discarded) when it replaces the file in turn; after the swap the
// new file is written out in the system's own time, as any file written in place is. Where the
// system cannot swap, the old file gets a second name first (or, where the file system has no
// second names, is renamed away). Empty when done, else why not; the target is then as it was.
std::string PutInPlace(PendingFile& p) {
#if defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, p.temporary.c_str(), AT_FDCWD, p.native.c_str(), RENAME_EXCHANGE) == 0) {
    p.kept = std::exchange(p.temporary, std::string());
    p.existed = true;
    return "";
  }
  // Nothing there to swap with, or a file system without the swap.
#endif
  struct stat st;
  p.existed = ::lstat(p.native.c_str(), &st) == 0;
  bool movedAway = false;
  if (p.existed) {
    const size_t nameStart = p.native.rfind('/') == std::string::npos ? 0 : p.native.rfind('/') + 1;
    const std::string kept = p.native.substr(0, nameStart) +
                             detail::TemporaryName(p.native.substr(nameStart, 200), detail::OwnProcess(),
                                                   g_temporaryCount++);
    if (::link(p.native.c_str(), kept.c_str()) != 0) {
      if (::rename(p.native.c_str(), kept.c_str()) != 0) return Reason();
      movedAway = true;
    }
    p.kept = kept;
  }
  if (::rename(p.temporary.c_str(), p.native.c_str()) != 0) {
    const std::string why = Reason();
    if (movedAway ? ::rename(p.kept.c_str(), p.native.c_str()) == 0 : ::unlink(p.kept.c_str()) == 0)
      p.kept.clear();
    return why;
  }
  p.temporary.clear();
  return "";
}

// Gives a target that PutInPlace replaced its old state again: the old file, or no file.
bool PutBack(PendingFile& p) {
  if (!p.kept.empty()) {
    if (::rename(p.kept.c_str(), p.native.c_str()) != 0) return false;
    p.kept.clear();
    return true;
  }
  return p.existed || ::unlink(p.native.c_str()) == 0;
}

// The set's temporaries in place, in order; when one cannot be, those before it are put back.
// Once every new file stands, the old ones go.
void PutSetInPlace(const std::vector<PendingFile*>& files) {
  detail::PutSetInPlace(files, PutInPlace, PutBack);
  for (PendingFile* p : files)
    if (!p->kept.empty() && ::unlink(p->kept.c_str()) == 0) p->kept.clear();
}

// Checks the target and makes the temporary, opened for writing; p.temporary names it from its
// making on.
int OpenTemporary(PendingFile& p, const FileContent& file) {
  p.target = file.path;
  p.native = NativePath(file.path);
  const int mode = CheckTarget(p.target, p.native);
  const int fd = CreateTemporary(p.target, p.native, p.temporary);
  if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    const std::string why = Reason();
    ::close(fd);
    Fail("write", p.target, why);
  }
  return fd;
}

// Checks the target, makes the temporary and writes the content into it.
void WriteTemporary(PendingFile& p, const FileContent& file) { WriteAll(OpenTemporary(p, file), file, p.target); }

// Takes room bytes of the disk for the file at fd, which is then written from its start; false,
// with errno, when the disk has no such room. A file system that cannot take room ahead is
// written as it comes.
bool TakeRoom(int fd, size_t room) {
  if (room == 0) return true;
  int result;
  do {
    result = ::fallocate(fd, 0, 0, static_cast<off_t>(room));
  } while (result != 0 && errno == EINTR);
  return result == 0 || (errno != ENOSPC && errno != EDQUOT && errno != EFBIG);
}

}  // namespace

class TFileMadeAhead {
 public:
  TFileMadeAhead(FileContent content, size_t room) : content_(std::move(content)), room_(room) {}
  ~TFileMadeAhead() {
    task_.reset();  // waits for the making
    if (!pending_.temporary.empty()) ::unlink(pending_.temporary.c_str());
    if (!pending_.kept.empty()) ::unlink(pending_.kept.c_str());
  }
  void Begin() {
    // The temporary and its room are had here, in the caller's turn; only its content is made
    // beside the caller.
    int fd = -1;
    try {
      fd = OpenTemporary(pending_, content_);
      if (!TakeRoom(fd, room_)) {
        const std::string why = Reason();
        ::close(fd);
        Fail("write", pending_.target, why);
      }
    } catch (...) {
      failed_ = std::current_exception();
      return;
    }
    task_ = std::make_unique<TBesideTask>([this, fd] {
      const FileContent& file = content_;
      const std::string& target = pending_.target;
      FileContent cut = file;
      // What the room held beyond the content goes again.
      const auto produce = [&file, fd, &target](const FileSink& sink) {
        if (file.produce)
          file.produce(sink);
        else
          sink(file.bytes);
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(fd, end) != 0) Fail("write", target, Reason());
      };
      cut.produce = produce;
      WriteAll(fd, cut, target);
    });
  }
  // Waits for the making; raises its failure. The temporary is then the caller's to put in place.
  PendingFile& Finish() {
    if (failed_) std::rethrow_exception(failed_);
    task_->Wait();
    return pending_;
  }

 private:
  FileContent content_;
  size_t room_;
  PendingFile pending_;
  std::exception_ptr failed_;
  std::unique_ptr<TBesideTask> task_;
};

std::shared_ptr<TFileMadeAhead> MakeFileAhead(const std::string& path,
                                              std::function<void(const FileSink& sink)> produce, size_t room) {
  NoteFileWrite(path);
  IgnoreFileSizeSignal();
  auto file = std::make_shared<TFileMadeAhead>(FileContent{path, {}, std::move(produce)}, room);
  file->Begin();
  return file;
}

void WriteFiles(const std::vector<FileContent>& files) {
  // Every target is seen before anything is written, so that a refusal stops the whole set; a
  // file made ahead was seen when it was begun.
  for (const FileContent& file : files)
    if (!file.madeAhead) NoteFileWrite(file.path);
  IgnoreFileSizeSignal();
  PendingSet pending;
  pending.Files().reserve(files.size());
  std::vector<PendingFile*> inOrder;  // the set's temporaries, own and made ahead
  std::vector<TFileMadeAhead*> ahead;  // those made ahead, not yet waited for
  try {
    for (const FileContent& file : files) {
      if (file.madeAhead) {
        ahead.push_back(file.madeAhead.get());
        inOrder.push_back(nullptr);
        continue;
      }
      WriteTemporary(pending.Files().emplace_back(), file);
      inOrder.push_back(&pending.Files().back());
    }
  } catch (...) {
    // A file made ahead that comes before the one that failed may have failed as well: the first
    // failure of the set is told.
    for (size_t k = 0, a = 0; k < inOrder.size(); ++k)
      if (!inOrder[k]) ahead[a++]->Finish();
    throw;
  }
  for (size_t k = 0, a = 0; k < inOrder.size(); ++k)
    if (!inOrder[k]) inOrder[k] = &ahead[a++]->Finish();
  // What was read changed under the compile: its outputs would be made from no whole file.
  if (const std::string changed = ChangedInputFile(); !changed.empty() && !inOrder.empty())
    Fail("write", inOrder.front()->target, "The file \"" + changed + "\" changed while it was read.");
  PutSetInPlace(inOrder);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(NativePath(path).c_str(), mode); }

bool SameFile(const std::string& a, const std::string& b) {
  const std::string identity = FileIdentity(a);
  return !identity.empty() && identity == FileIdentity(b);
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

namespace detail {

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : NativePath(folder).c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

// A process that is there, also one of another user (which may not be signalled).
bool ProcessRuns(uint64_t pid) {
  if (pid > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

uint64_t OwnProcess() { return static_cast<uint64_t>(::getpid()); }

}  // namespace detail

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
