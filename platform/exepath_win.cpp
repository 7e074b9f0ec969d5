#include "platform/exepath.h"

#include <vector>

#include "platform/files.h"
#include "platform/windows_api.h"

namespace platform {

std::string ExecutableFileName() {
  // The module file of the process, whatever the current folder or the command line say.
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableFolder() {
  std::string file = ExecutableFileName();
  return file.empty() ? std::string() : ExtractFilePath(file);
}

}  // namespace platform
