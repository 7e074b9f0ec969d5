/*
 * Parses and prints numbers by hand instead of through the C library's locale-aware routines, so
 * the locale never changes the decimal separator. Integer parsing builds an unsigned magnitude and
 * checks the range at the end. Float parsing checks the syntax itself and leaves the value to
 * std::from_chars. Printing rebuilds the general form from a 15-digit scientific text. Each
 * throwing form wraps its Try form and raises ConvertError naming the text.
 */
#include "platform/convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"

namespace platform {

namespace {

// Gives -1 for any character that is not a hex digit, which the caller takes as a rejection.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  // A lone '$', 'x' or 'X' marks hex.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Rejects text that ends after the blanks, the sign or the prefix, such as "", "-" or "$".
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checking after each digit keeps the magnitude within 32 bits, so the next multiply by 16
    // cannot overflow 64 bits.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  int64_t result;
  if (hex) {
    // Hex digits give the 32-bit pattern, as the platform's conversion does ($FFFFFFFF is -1).
    result = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    // The sign applies after reinterpretation: "-$10" gives 16 and then -16, and "-$80000000"
    // gives INT32_MIN, whose negation 2147483648 is rejected below.
    if (negative) result = -result;
    if (result > INT32_MAX || result < INT32_MIN) return false;
  } else {
    // "-2147483648" has magnitude 2147483648, which passes the 32-bit check and negates to
    // INT32_MIN.
    result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (result > INT32_MAX || result < INT32_MIN) return false;
  }
  value = static_cast<int32_t>(result);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t v;
  if (!TryStrToInt(text, v))
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToFloat(std::string_view text, double& value) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string_view t = text.substr(b, e - b);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  size_t mantissaStart = i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  // A mantissa needs at least one digit on either side of the point: "." fails, while ".5" and
  // "3." pass.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  // The sign is left out of the body because from_chars accepts no '+'; the sign is applied at the
  // end.
  std::string body(t.substr(mantissaStart));
  // Gives the body a leading digit, so ".5" is read as "0.5".
  if (body[0] == '.') body.insert(body.begin(), '0');
  double v = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), v);
  if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return false;
  value = negative ? -v : v;
  return true;
}

double StrToFloat(std::string_view text) {
  double v;
  if (!TryStrToFloat(text, v))
    throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // -0.0 compares equal to 0 and so also prints "0".
  if (value == 0) return "0";
  // Fifteen significant digits, as d.dddddddddddddde[+-]x, read back without the locale.
  char buf[64];
  // Precision 14 gives 15 significant digits; for example, 1/3 becomes "3.33333333333333e-01",
  // with digits "333333333333333" and exponent -1.
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string sci(buf, r.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t epos = sci.find('e');
  int exponent = std::atoi(sci.c_str() + epos + 1);
  std::string digits;
  for (size_t i = 0; i < epos; ++i)
    if (sci[i] != '.') digits += sci[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The decimal point stands after `point` digits.
  int point = exponent + 1;
  std::string out;
  // 0.00001 gives digits "1" and point -4, which is below -3, so the result is "1E-5"; 1e15 gives
  // point 16 and "1E15".
  if (point > 15 || point < -3) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(point - 1);
  } else if (point <= 0) {
    // 0.0001 gives point -3 and so "0." followed by three zeros and "1".
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    // 100 has digits "1" and point 3, so it is padded to "100".
    out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    // 1.5 has digits "15" and point 1, which gives "1.5".
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return negative ? "-" + out : out;
}

}  // namespace platform
