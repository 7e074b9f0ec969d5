#pragma once
// Whole-file byte I/O and the file-name rules. Paths that come from files or the command line may
// use '\' as separator; NativePath turns them into a path this system can open.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
std::shared_ptr<TFileMadeAhead> MakeFileAhead(const std::string& path,
                                              std::function<void(const FileSink& sink)> produce);

// The one routine through which every output file of the system is written.
//
// Each file is first written whole into a new temporary file in its target's own folder; only
// when every file of the set is complete are the temporaries renamed over their targets, in the
// order given (on Windows: MoveFileEx with MOVEFILE_REPLACE_EXISTING; on Linux an existing
// target swaps names with its temporary in one step, and the old file is then removed). So a
// reader of a target sees either its old file or the complete new one, never a part, and a
// failure before the renames leaves every target of the set as it was.
// - A symbolic link at a target is replaced by the new file; the file it points to is untouched.
// - A target that exists and is a folder, a device or pipe, or a file we may not write
//   (read-only) is refused before anything is replaced.
// - A replaced file keeps its permission bits; a new one gets the usual ones.
// - On a failure every temporary file that is not yet renamed is removed, and a FileError names
//   the target (never the temporary): "Cannot create file "T". <reason>" when the temporary
//   cannot be made, "Cannot write file "T". <reason>" otherwise. A rename that fails after
//   earlier ones succeeded leaves those earlier targets new.
// - Nothing is replaced once a file read through ReadFileShared changed while it is held
//   (ChangedInputFile): "Cannot write file "T". The file "F" changed while it was read."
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

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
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
