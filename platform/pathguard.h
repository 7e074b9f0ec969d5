#pragma once
// A process-wide limit on the files that the file functions of files.h may read, create, move or
// delete, for harnesses that feed untrusted texts to the compile paths (the fuzzing targets):
// such a text names its own output and template files. Without a guard, the default, every path
// is allowed; a refused path fails as a file that cannot be opened does.
#include <functional>
#include <string>

namespace platform {

// Called with the path as it will be opened (NativePath); true allows it.
using PathGuard = std::function<bool(const std::string& nativePath)>;

// Installs guard (none when it is empty) and returns the guard installed before.
PathGuard SetPathGuard(PathGuard guard);

// True when no guard is installed or the guard allows the path.
bool PathAllowed(const std::string& nativePath);

// A guard that allows relative paths below the current folder only: no absolute path, no ".."
// part, no empty path.
bool PathBelowCurrentFolder(const std::string& nativePath);

}  // namespace platform
