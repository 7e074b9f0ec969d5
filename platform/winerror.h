#pragma once
// Windows only: the system's text for an error code, as the other _win.cpp files put it in their
// messages, and windows.h with its macros that collide with our names removed.
#include <string>

namespace platform {

// The text of GetLastError()'s code (or of the code given), without the final line break.
std::string WindowsErrorText();
std::string WindowsErrorText(unsigned long code);

}  // namespace platform
