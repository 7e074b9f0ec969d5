#pragma once
// Number conversion independent of the locale: integers are signed 32-bit, floats use '.'.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Leading blanks, an optional sign, then decimal digits or '$' / 'x' / '0x' and hex digits.
// ConvertError for anything else, for trailing characters and for values outside 32 bits.
int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& value);
std::string IntToStr(int64_t value);

// Blanks at both ends, sign, digits with '.', optional exponent. ConvertError otherwise.
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& value);
// The general float form: up to 15 significant digits, '.' as separator, scientific with 'E'
// for very small or very large values ("1.5", "0.0001", "1E-5", "1E15").
std::string FloatToStr(double value);

}  // namespace platform
