#include "platform/exepath.h"

#include <unistd.h>

#include <vector>

#include "platform/files.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string ExecutableFileName() {
  // The link names the file that was started, whatever the current folder or argv[0] say.
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableFolder() {
  std::string file = ExecutableFileName();
  return file.empty() ? std::string() : ExtractFilePath(file);
}

}  // namespace platform
