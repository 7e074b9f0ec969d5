#pragma once
// Whole-file byte I/O and the file-name rules. Paths that come from files or the command line may
// use '\' as separator; NativePath turns them into a path this system can open.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The whole file as bytes; FileError (naming the path) when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);
// Creates or replaces the file with exactly these bytes; FileError when that fails.
void WriteFileBytes(const std::string& path, const std::string& bytes);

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
// Moves (renames) a file, replacing the target; FileError when that fails.
void MoveFile(const std::string& from, const std::string& to);

// '\' taken as separator on systems whose separator is '/', unless the name exists as given (or,
// for a new file, only its folder does).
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
