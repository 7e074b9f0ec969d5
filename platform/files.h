#pragma once
// Whole-file byte I/O and the file-name rules. Paths that come from files or the command line may
// use '\' as separator; NativePath turns them into a path this system can open.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace platform {

// Takes the next piece of a file's content.
using FileSink = std::function<void(std::string_view piece)>;

// The whole file as bytes; FileError (naming the path) when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);
// The same bytes handed to sink in pieces of at most 64 KB as they are read, for a file that
// need not be held whole; the same FileError, also when the reading fails after some pieces.
// size, when given, is told the file's size before the first piece.
void ReadFilePieces(const std::string& path, const FileSink& sink,
                    const std::function<void(size_t bytes)>& size = nullptr);

// A text held once and shared by everyone who keeps views into it: its bytes stay while one
// holder does. The byte after the view reads 0, so that a scanner can take it as the text's end.
using SharedText = std::shared_ptr<const std::string_view>;
SharedText ShareText(std::string text);
// The file's bytes as ReadFileBytes reads them, with the same errors. Once a program has called
// MapLargeInputFiles, a large file is mapped rather than copied where the system allows it: its
// pages are the system's file cache, which a compile of a large dialogue then need not fill and
// copy into memory of its own.
SharedText ReadFileShared(const std::string& path);
// Called once at the start of a program (never from a plug-in, whose host may handle the signal
// this installs): lets ReadFileShared map large files. A mapped file that another program cuts
// short while it is held reads as 0 bytes from there on instead of ending the process; such a
// file, or one changed in any other way while it is held, makes every later WriteFiles fail,
// since what was read is then no longer the file.
void MapLargeInputFiles();
// The path of a mapped file that was changed while it is held; empty when none was.
std::string ChangedInputFile();

// One file of a set that WriteFiles writes: its path and its complete new content, given whole
// (bytes) or, for a large file that is made as it is written rather than held first, by produce,
// which hands the content to the sink piece by piece (bytes is then not used). What produce
// raises ends the set as a failed write does: no target is replaced.
class TFileMadeAhead;
struct FileContent {
  std::string path;
  std::string_view bytes;
  std::function<void(const FileSink& sink)> produce = nullptr;
  // A file that MakeFileAhead began for this path: WriteFiles takes what it made instead of
  // making the file itself.
  std::shared_ptr<TFileMadeAhead> madeAhead = nullptr;
};

// Begins one file of a set that a later WriteFiles replaces: path is noted now (NoteFileWrite),
// and its content is made by produce into a temporary beside it on a thread of its own, while the
// caller goes on (produce then reads nothing that the caller changes meanwhile). The WriteFiles
// that gets it as madeAhead waits for it and treats it as one of its own files in its turn: a
// failure of its making is told there, before the failures of the files after it in the set. A
// file made ahead that no WriteFiles takes is waited for and its temporary removed when the last
// holder lets go; what went wrong with it is then not told. Where the system gives no thread for
// it, or on Windows, the file is made by WriteFiles as any other.
// room, when not 0, is at least the file's size: that much of the disk is taken for the
// temporary before this returns, so that on a full disk the file that finds no room is the same
// whatever the caller writes meanwhile (the failure is still told by WriteFiles).
std::shared_ptr<TFileMadeAhead> MakeFileAhead(const std::string& path,
                                              std::function<void(const FileSink& sink)> produce,
                                              size_t room = 0);

// The one routine through which every output file of the system is written.
//
// Each file is first written whole into a new temporary file in its target's own folder
// (".<name>.<process>.<n>.tmp"); only when every file of the set is complete are the temporaries
// put in place, in the order given. An existing target keeps its old file under a temporary
// name of the same form until every new file of the set stands (on Linux the two names swap in
// one step; elsewhere the old file gets a second name first and the new one is then renamed over
// it), so a reader of a target sees either its old file or the complete new one, never a part,
// and the set is replaced whole or not at all: when one target cannot be replaced (a program
// holds it open, the system refuses), the targets before it get their old files back, and the
// FileError names the target that could not be replaced and why.
// - A symbolic link at a target is replaced by the new file; the file it points to is untouched.
// - A target that exists and is a folder, a device or pipe, or a file we may not write
//   (read-only) is refused before anything is replaced.
// - A replaced file keeps its permission bits; a new one gets the usual ones.
// - On a failure every temporary file is removed, and a FileError names the target (never the
//   temporary): "Cannot create file "T". <reason>" when the temporary cannot be made, "Cannot
//   write file "T". <reason>" when it cannot be written, "Cannot replace file "T". <reason>"
//   when it cannot be put in place, followed by which earlier targets were put back (and, should
//   one of those fail too, where its old file now is).
// - Nothing is replaced once a file read through ReadFileShared changed while it is held
//   (ChangedInputFile): "Cannot write file "T". The file "F" changed while it was read."
// - A run that is killed before its temporaries are gone leaves them; the next one that holds the
//   folder's lock removes them (RemoveAbandonedTemporaries).
void WriteFiles(const std::vector<FileContent>& files);

// One file through WriteFiles.
inline void WriteFileBytes(const std::string& path, std::string_view bytes) {
  WriteFiles({FileContent{path, bytes}});
}

// Called with the path of every file about to be created, replaced, moved to or deleted, before
// that happens; it may raise to stop it. Fuzz targets and tests use it to see where a run writes.
// Returns the observer before; an empty one (the default) observes nothing.
using FileWriteObserver = std::function<void(const std::string& path)>;
FileWriteObserver SetFileWriteObserver(FileWriteObserver observer);
// Hands path to the observer; every writer of files of each system calls it.
void NoteFileWrite(const std::string& path);

// Removes from folder ("" for the current one) the temporaries of WriteFiles whose process has
// ended: those of a run that was killed while it wrote, or between putting its files in place and
// removing the old ones. Called by a run that holds the folder's lock, so that no writer of this
// program is at work there; a temporary of a process that still runs is left alone.
void RemoveAbandonedTemporaries(const std::string& folder);

namespace detail {
// The name of a temporary of WriteFiles beside a file named name, made by process pid: "." name
// "." pid "." n ".tmp".
std::string TemporaryName(const std::string& name, uint64_t pid, uint64_t n);
// The process that made a temporary of that form; 0 for any other name.
uint64_t TemporaryOwner(const std::string& name);
// The message of a set whose target could not be put in place: the reason, then which earlier
// targets got their old files back and which could not (with where their old file is).
std::string ReplaceFailure(const std::string& target, const std::string& why,
                           const std::vector<std::string>& restored,
                           const std::vector<std::pair<std::string, std::string>>& notRestored);
// Puts a set's temporaries in place in turn with put (which answers why not, or nothing); when
// one cannot be, gives those before it their old state again with putBack and raises the
// FileError that ReplaceFailure words. A file has `target` and `kept` (its old file under a
// temporary name, emptied when it is put back or left to the user).
template <typename TFile, typename TPut, typename TPutBack>
void PutSetInPlace(const std::vector<TFile*>& files, TPut put, TPutBack putBack);
// One system's part of RemoveAbandonedTemporaries: the names in a folder, and whether a process
// runs.
std::vector<std::string> FolderNames(const std::string& folder);
bool ProcessRuns(uint64_t pid);
uint64_t OwnProcess();
}  // namespace detail

// The C library's fopen with the name as this system takes it (on Windows through the wide
// call, so that a name of any letters is found); nullptr with errno set when it fails.
std::FILE* OpenFile(const std::string& path, const char* mode);

namespace detail {

template <typename TFile, typename TPut, typename TPutBack>
void PutSetInPlace(const std::vector<TFile*>& files, TPut put, TPutBack putBack) {
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string why = put(*files[k]);
    if (why.empty()) continue;
    std::vector<std::string> restored;
    std::vector<std::pair<std::string, std::string>> notRestored;
    for (size_t j = k; j-- > 0;) {
      if (putBack(*files[j])) {
        restored.insert(restored.begin(), files[j]->target);
      } else {
        notRestored.insert(notRestored.begin(), {files[j]->target, files[j]->kept});
        files[j]->kept.clear();  // the user's to take back
      }
    }
    throw FileError(ReplaceFailure(files[k]->target, why, restored, notRestored));
  }
}

}  // namespace detail

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Whether two paths reach one existing file or folder, however each spells it (case, short
// names, links); false when either is missing.
bool SameFile(const std::string& a, const std::string& b);
// True when the file was deleted; a missing file is no error.
bool DeleteFile(const std::string& path);
// Moves (renames) a file, replacing the target (a link at the target is replaced, not followed);
// FileError when that fails, and the target is then as it was.
void MoveFile(const std::string& from, const std::string& to);

// The separator that joining adds: '/' on POSIX, '\' on Windows. A constant of each program and
// library of its own, so that a plug-in and the program that loads it never share one definition.
#ifdef _WIN32
constexpr char kPathDelimiter = '\\';
#else
constexpr char kPathDelimiter = '/';
#endif

// '\' taken as separator on systems whose separator is '/', unless a file or folder of exactly
// that name exists; on Windows, where both separate, the path as it stands.
std::string NativePath(const std::string& path);

// The file-name part: everything after the last '/', '\' or ':'.
std::string ExtractFileName(const std::string& path);
// The folder part including its final separator (empty when there is none).
std::string ExtractFilePath(const std::string& path);
// The extension with its '.', from the last '.' of the file-name part; empty when there is none.
std::string ExtractFileExt(const std::string& path);
// Replaces the extension (or appends one when there is none); ext carries its '.'.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Joins a folder and a name with the platform's separator unless the folder already ends in one.
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder with a separator at its end.
std::string IncludeTrailingPathDelimiter(const std::string& folder);

struct FileInfo {
  bool exists = false;
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
  int64_t accessed = 0;
  int64_t changed = 0;
};
FileInfo GetFileInfo(const std::string& path);

}  // namespace platform
