/*
 * Converts between UTF-8 and UTF-16 with the system's two-pass calls, the first giving the length
 * and the second filling a buffer of that size. Wide reads the bytes as strict UTF-8 first and
 * falls back to the user's ANSI code page. Each failure yields an empty result.
 */
#include "platform/wintext.h"

#include "platform/windows_api.h"

namespace platform {

namespace {

std::wstring Decode(UINT codePage, DWORD flags, const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // A null buffer asks only for the length. With MB_ERR_INVALID_CHARS, bytes that are not UTF-8
  // make this return 0.
  const int n = ::MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  std::wstring wide = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  // Input that is not empty and gives an empty result could not be read as UTF-8, so it is read
  // again in the ANSI code page.
  return wide.empty() ? Decode(CP_ACP, 0, text) : wide;
}

std::string Utf8(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  const int size = static_cast<int>(length);
  // Same two passes as Decode: the first call sizes the buffer, the second fills it.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

}  // namespace platform
