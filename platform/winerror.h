#pragma once
// Windows only: what the _win.cpp files (and Windows tests) share: the system's text for an error
// code, and the quoting of a program argument on a command line.
#include <string>

namespace platform {

// The text of GetLastError()'s code (or of the code given), without the final line break.
std::string WindowsErrorText();
std::string WindowsErrorText(unsigned long code);

// One argument as the program's start-up code splits the command line back: in quotes when it is
// empty or holds blanks, tabs or quotes, a quote escaped with '\', and the backslashes before a
// quote (or before the closing quote) doubled. No command interpreter reads it.
std::string QuotedArgument(const std::string& argument);

}  // namespace platform
