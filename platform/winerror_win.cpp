/*
 * Turns a Windows error code into the system's message text in UTF-8, and quotes one argument so
 * that the start-up code's splitting of a command line gives it back unchanged. The form of
 * WindowsErrorText without a code reads GetLastError and hands it to the form with a code.
 */
#include "platform/winerror.h"

#include "platform/windows_api.h"
#include "platform/wintext.h"

namespace platform {

std::string WindowsErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // text, hence the cast of &text and the LocalFree; n counts wide characters, and 0 means no
  // message, giving for example "Error 1234".
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // In UTF-8, as the names that messages carry beside it.
  std::string out = n ? Utf8(text, n) : "Error " + std::to_string(code);
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string WindowsErrorText() { return WindowsErrorText(::GetLastError()); }

std::string QuotedArgument(const std::string& argument) {
  // An empty argument needs quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // The n backslashes before a quote become 2n+1: n pairs stand for the n backslashes, and the
    // last one escapes the quote; for a\"b this gives "a\\\"b".
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace platform
