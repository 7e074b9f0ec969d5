#pragma once
// Text helpers: the string list (lines), replacement and case rules of the platform.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using StringList = std::vector<std::string>;

// Splits text into lines at CR LF, a lone CR or a lone LF; a last line without a line end is a
// line, a final line end does not start another one.
StringList SplitLines(std::string_view text);
// Each line followed by CR LF.
std::string JoinLines(const StringList& lines);

// Replaces the first occurrence of what (plain, case-sensitive search); unchanged when absent.
std::string ReplaceFirst(std::string_view text, std::string_view what, std::string_view with);
// Replaces every occurrence, scanning left to right past each replacement.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with);

// Removes blanks and control characters (codes 0 to 32) at both ends.
std::string Trim(std::string_view text);
// A sentence (a system's reason, an error's message) without its closing full stops and blanks,
// for a message that goes on after it.
std::string WithoutFinalStop(std::string_view text);
// 'a' to 'z' folded to capitals; every other byte unchanged.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Comparison without regard to the case of 'a' to 'z'.
bool SameText(std::string_view a, std::string_view b);

}  // namespace platform
