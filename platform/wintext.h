#pragma once
// Windows only: names and texts between this program's own form, UTF-8, and the system's wide
// (UTF-16) calls, through which every file and program name is used, whatever the user's code
// page holds.
#include <string>

namespace platform {

// A name or text of ours for a wide call. A text that is no UTF-8 (a name written in the user's
// code page, as older dialogue files and ini files hold them) is read in that code page, so that
// it names what it named before.
std::wstring Wide(const std::string& text);
// A text of a wide call in UTF-8; a lone half of a pair becomes U+FFFD.
std::string Utf8(const std::wstring& text);
std::string Utf8(const wchar_t* text, size_t length);

}  // namespace platform
