#include "platform/library.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/files.h"
#include "platform/strings.h"

namespace platform {

namespace {

void NoteError() {
  const char* why = ::dlerror();
  NoteLibraryError(why ? why : "");
}

struct Search {
  std::string fileName;
  std::string found;  // the loaded library's path as the system holds it
};

int MatchLoaded(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  std::string path = info->dlpi_name;
  if (!SameText(ExtractFileName(path), search->fileName)) return 0;
  search->found = path;
  return 1;
}

}  // namespace

LibraryHandle LoadLibraryFile(const std::string& path) {
  std::string native = NativePath(path);
  // dlopen searches the system's folders for a name without '/'; keep it to the current folder.
  if (native.find('/') == std::string::npos) native = "./" + native;
  void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) NoteError();
  return handle;
}

void* FindLibraryExport(LibraryHandle library, const std::string& name) {
  if (!library) return nullptr;
  return ::dlsym(library, name.c_str());
}

void UnloadLibrary(LibraryHandle library) {
  if (library) ::dlclose(library);
}

LibraryHandle FindLoadedLibrary(const std::string& fileName) {
  Search search{fileName, ""};
  if (!::dl_iterate_phdr(MatchLoaded, &search)) return nullptr;
  void* handle = ::dlopen(search.found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD still counts a reference; give it back so that the lookup keeps nothing loaded.
  if (handle) ::dlclose(handle);
  return handle;
}

void* FindProgramExport(const std::string& name) {
  void* program = ::dlopen(nullptr, RTLD_NOW);
  if (!program) return nullptr;
  void* found = ::dlsym(program, name.c_str());
  ::dlclose(program);
  return found;
}

std::string LibraryFileNameOf(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
}


}  // namespace platform
