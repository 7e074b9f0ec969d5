#pragma once
// What a header reader needs of the preprocessor beyond lines and words: macro replacement
// (object-like and function-like macros, "#" and "##", a macro not replaced again inside its own
// replacement) and the integer expressions of #if and #elif, computed as GNU cpp computes them
// (intmax_t and uintmax_t, a name left over counts 0, a branch not taken is not computed).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ddf {

// A macro as a header reader keeps it.
struct TMacroText {
  std::string_view Text;  // what follows the name: "(params) body" for a function-like macro
  bool FunctionLike = false;
};
// The macro defined under a name; nullptr for none.
using TMacroLookup = std::function<const TMacroText*(std::string_view name)>;

// Whether a function-like macro's text starts with a parameter list the preprocessor takes
// ("(a, b)", "(a, ...)", "(...)", "(args...)"); for another it defines nothing.
bool HasParameterList(std::string_view text);

// The letters of a name as the preprocessor reads them (it takes "$" as a letter), and its
// blanks within a line; the header reader and the #if reader both go by them.
inline bool IsCppNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
inline bool IsCppNameChar(char c) { return IsCppNameStart(c) || (c >= '0' && c <= '9'); }
inline bool IsCppBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Whether the expression of an #if or #elif holds. False also when it has a fault that the
// preprocessor reports (a call of a name that is no macro, a missing operand, a string): it then
// takes the block as not taken.
bool ConditionHolds(std::string_view expression, const TMacroLookup& macros);

// The file that "#include TEXT" names when TEXT is no "x.h" or <x.h> as written but macros that
// give one; nullopt when they do not.
struct TIncludeName {
  std::string Name;
  bool Angle = false;  // <x.h>: looked for only in the include folders
};
std::optional<TIncludeName> ExpandedIncludeName(std::string_view text, const TMacroLookup& macros);

}  // namespace ddf
