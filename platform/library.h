#pragma once
// Libraries loaded at run time: load one by path, look up its exports by name, find a library
// that is already loaded by its file name.
#include <string>

#include "platform/callconv.h"

namespace platform {

// An opaque handle to a loaded library; nullptr stands for none.
using LibraryHandle = void*;

// Loads the library at `path` (a '\' counts as separator) with all its references resolved;
// nullptr when that fails (LastLibraryError says why). A path without a folder is taken from
// the current folder, never from the system's library search path.
LibraryHandle LoadLibraryFile(const std::string& path);
// The export named `name`, or nullptr when the library has none.
void* FindLibraryExport(LibraryHandle library, const std::string& name);
// Releases one load of the library.
void UnloadLibrary(LibraryHandle library);
// A library already loaded into the process whose file name (the part after the last separator)
// is `fileName`, compared without regard to case; nullptr when none is. It is not loaded here,
// and the handle does not keep it loaded.
LibraryHandle FindLoadedLibrary(const std::string& fileName);
// The export named `name` of the running program (its executable and the libraries it started
// with, not those loaded later), as an editor offers its host functions to its plug-ins; nullptr
// when there is none of that name. A program exports its functions only when linked to do so.
void* FindProgramExport(const std::string& name);
// The file of the loaded library (or program) that holds this address; empty when none does.
std::string LibraryFileNameOf(const void* address);
// Why the last load failed, as the system puts it.
std::string LastLibraryError();
// Keeps the reason of a failed load for LastLibraryError (used by the loader itself).
void NoteLibraryError(const std::string& why);

// The export as a function of the caller's type, or nullptr.
template <typename Fn>
Fn FindLibraryFunction(LibraryHandle library, const std::string& name) {
  return reinterpret_cast<Fn>(FindLibraryExport(library, name));
}

}  // namespace platform
