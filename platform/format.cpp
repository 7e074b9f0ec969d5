/*
 * Builds the text in one pass over the pattern: plain characters are copied and each "%" slot
 * becomes a piece. ReadNumber supplies the slot's index, width and precision, from digits or from
 * a '*' that takes an integer argument. The letter then takes the next argument, a string or an
 * integer. Precision cuts a string or zero-fills digits, and width pads with spaces. One argument
 * index runs through the whole pattern, so numbered and plain slots mix. Any bad pattern or type
 * mismatch throws FormatError through Fail, and no partial text is returned.
 */
#include "platform/format.h"

#include "platform/errors.h"

namespace platform {

namespace {

// The message quotes the whole pattern, not only the slot at fault.
[[noreturn]] void Fail(std::string_view pattern) {
  throw FormatError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
}

// Widths and precisions are kept small: a template that asks for more is refused like any other
// bad pattern, so that no slot can make a text grow by more than this.
constexpr int kMaxNumber = 1024;

// Reads digits, or '*' which takes an integer argument.
bool ReadNumber(std::string_view pattern, size_t& i, const std::vector<FormatArg>& args,
                size_t& argIndex, int& number) {
  if (i < pattern.size() && pattern[i] == '*') {
    ++i;
    if (argIndex >= args.size() || !std::holds_alternative<int32_t>(args[argIndex])) Fail(pattern);
    number = std::get<int32_t>(args[argIndex++]);
    // Only the upper bound is checked: a negative '*' argument passes, and later counts as index
    // 0, as no width, or as no precision.
    if (number > kMaxNumber) Fail(pattern);
    return true;
  }
  if (i >= pattern.size() || pattern[i] < '0' || pattern[i] > '9') return false;
  number = 0;
  while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
    number = number * 10 + (pattern[i] - '0');
    // Checked after each digit, so "999999" fails at its fourth digit and the int never overflows.
    if (number > kMaxNumber) Fail(pattern);
    ++i;
  }
  return true;
}

}  // namespace

std::string Format(std::string_view pattern, const std::vector<FormatArg>& args) {
  std::string out;
  size_t argIndex = 0;
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= pattern.size()) Fail(pattern);
    if (pattern[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    int number = 0;
    bool haveNumber = ReadNumber(pattern, i, args, argIndex, number);
    // Moves the argument index, and later slots go on from there: "%1:s %0:s %s" with ("a", "b")
    // takes arguments 1, 0 and then 1 again, giving "b a b".
    if (haveNumber && i < pattern.size() && pattern[i] == ':') {
      argIndex = static_cast<size_t>(number < 0 ? 0 : number);
      ++i;
      haveNumber = false;
    }
    bool leftAlign = false;
    if (i < pattern.size() && pattern[i] == '-') {
      leftAlign = true;
      ++i;
    }
    int width = 0;
    if (!haveNumber) haveNumber = ReadNumber(pattern, i, args, argIndex, number);
    if (haveNumber) width = number;
    int precision = -1;
    if (i < pattern.size() && pattern[i] == '.') {
      ++i;
      precision = 0;
      // A '.' with no digits is precision 0, which cuts a string to nothing.
      if (ReadNumber(pattern, i, args, argIndex, number)) precision = number;
    }
    if (i >= pattern.size()) Fail(pattern);
    char letter = pattern[i++];
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    if (argIndex >= args.size()) Fail(pattern);
    const FormatArg& arg = args[argIndex++];
    std::string piece;
    if (letter == 's') {
      if (!std::holds_alternative<std::string>(arg)) Fail(pattern);
      piece = std::get<std::string>(arg);
      if (precision >= 0 && piece.size() > static_cast<size_t>(precision))
        piece.resize(static_cast<size_t>(precision));
    } else if (letter == 'd') {
      if (!std::holds_alternative<int32_t>(arg)) Fail(pattern);
      // Widened so that negating INT32_MIN still fits.
      int64_t v = std::get<int32_t>(arg);
      std::string digits = std::to_string(v < 0 ? -v : v);
      // The sign is not counted: -5 with precision 3 gives digits "005" and then "-005".
      if (precision > 0 && digits.size() < static_cast<size_t>(precision))
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
      piece = (v < 0 ? "-" : "") + digits;
    } else {
      Fail(pattern);
    }
    // Width only pads and never cuts: "%1s" keeps "abcd" whole.
    if (width > 0 && piece.size() < static_cast<size_t>(width)) {
      std::string pad(static_cast<size_t>(width) - piece.size(), ' ');
      piece = leftAlign ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

}  // namespace platform
