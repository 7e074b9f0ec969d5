#include "platform/process.h"

#include "platform/errors.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"
#include "platform/wintext.h"

#include <shellapi.h>

namespace platform {

// The request as a 32-bit program hands it to the shell.
static_assert(sizeof(void*) != 4 || sizeof(SHELLEXECUTEINFOW) == 60);

namespace {

void CheckText(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw PlatformError("A program argument holds a zero byte: \"" + text.substr(0, text.find('\0')) +
                        "\"");
}

// Waits for the process, serving the thread's window messages every 100 ms meanwhile.
int32_t WaitForEnd(HANDLE process) {
  while (::WaitForSingleObject(process, 100) == WAIT_TIMEOUT) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) return kNoExitCode;
  return static_cast<int32_t>(code);
}

}  // namespace

// Started by the shell with the verb "Open", as the tool chain's programs expect; no command
// interpreter reads the parameters, and each argument is quoted so that it stays one.
int32_t RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options) {
  CheckText(program);
  CheckText(options.directory);
  std::string parameters;
  for (const std::string& a : arguments) {
    CheckText(a);
    if (!parameters.empty()) parameters += ' ';
    parameters += QuotedArgument(a);
  }
  const std::wstring file = Wide(program), wideParameters = Wide(parameters), directory = Wide(options.directory);
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof request;
  // No error box of the shell's own: a program that cannot start gives -1, and a console run
  // must never stop at a box that nobody sees.
  request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  request.lpVerb = L"Open";
  request.lpFile = file.c_str();
  request.lpParameters = wideParameters.c_str();
  request.lpDirectory = options.directory.empty() ? nullptr : directory.c_str();
  request.nShow = options.hidden ? SW_HIDE : SW_SHOWNORMAL;
  // A missing start folder would make the shell start the program in the current one.
  if (!options.directory.empty()) {
    const DWORD attributes = ::GetFileAttributesW(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kNoExitCode;
  }
  if (!::ShellExecuteExW(&request)) return kNoExitCode;
  if (!options.wait) {
    if (request.hProcess) ::CloseHandle(request.hProcess);
    return 0;
  }
  // Without a process handed back there is nothing to wait for and no exit code.
  if (!request.hProcess) return kNoExitCode;
  const int32_t code = WaitForEnd(request.hProcess);
  ::CloseHandle(request.hProcess);
  return code;
}

}  // namespace platform
