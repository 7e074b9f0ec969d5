/*
 * Windows versions of the argument and executable lookups, which read the system's wide-character
 * data and convert it to UTF-8.
 */
#include "platform/exepath.h"

#include <vector>

#include "platform/files.h"
#include "platform/windows_api.h"
#include "platform/wintext.h"

#include <shellapi.h>

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // When the wide command line cannot be split, the code-page argv is the fallback.
  if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : arguments;
  // Starts at 1 to skip the program's own name, as the POSIX version does.
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::string ExecutableFileName() {
  // The module file of the process, whatever the current folder or the command line say.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means the name was cut short, so the buffer doubles from
    // 260 to 520 and the call is repeated.
    if (n < buffer.size()) return Utf8(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableFolder() {
  std::string file = ExecutableFileName();
  return file.empty() ? std::string() : ExtractFilePath(file);
}

}  // namespace platform
