#include "platform/library.h"

#include <vector>

#include "platform/windows_api.h"
#include "platform/winerror.h"
#include "platform/wintext.h"

namespace platform {

LibraryHandle LoadLibraryFile(const std::string& path) {
  // The loader wants '\' in a path; a name without a folder would be searched for in the system's
  // folders, so it is taken from the current folder.
  std::string native = path;
  for (char& c : native)
    if (c == '/') c = '\\';
  if (native.find('\\') == std::string::npos && native.find(':') == std::string::npos) native = ".\\" + native;
  // The loader takes a library that is already loaded, or one of its own, for a path of the same
  // file name that names no file: only a file that is there is loaded.
  std::wstring full(32768, L'\0');
  const DWORD length = ::GetFullPathNameW(Wide(native).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) {
    NoteLibraryError(path + ": " + WindowsErrorText(ERROR_MOD_NOT_FOUND));
    return nullptr;
  }
  full.resize(length);
  if (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
    NoteLibraryError(path + ": " + WindowsErrorText(ERROR_MOD_NOT_FOUND));
    return nullptr;
  }
  // No "cannot find the library" box of the system's own: the caller reports the failure.
  const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryW(full.c_str());
  const DWORD code = ::GetLastError();
  ::SetErrorMode(previous);
  if (!module) {
    NoteLibraryError(path + ": " + WindowsErrorText(code));
  }
  return reinterpret_cast<LibraryHandle>(module);
}

void* FindLibraryExport(LibraryHandle library, const std::string& name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

void UnloadLibrary(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

LibraryHandle FindLoadedLibrary(const std::string& fileName) {
  // The system compares module names without regard to case and keeps no extra reference.
  return reinterpret_cast<LibraryHandle>(::GetModuleHandleW(Wide(fileName).c_str()));
}

void* FindProgramExport(const std::string& name) {
  return reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(nullptr), name.c_str()));
}

std::string LibraryFileNameOf(const void* address) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const wchar_t*>(address), &module))
    return {};
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (n < name.size()) return Utf8(name.data(), n);
    name.resize(name.size() * 2);
  }
}

}  // namespace platform
