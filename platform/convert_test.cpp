/*
 * Checks the locale-independent conversions against tables of texts and values. The integer tests
 * cover each sign and hex prefix and the 32-bit limits, and require every bad text to make both
 * StrToInt and TryStrToInt fail. The float tests check when the general form switches to 'E' and
 * that a decimal-comma locale changes neither parsing nor printing.
 */
#include "platform/convert.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/errors.h"

namespace platform {
namespace {

TEST(StrToInt, AcceptsTheIntegerForms) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // "$FFFFFFFF" is the 32-bit pattern of -1, and leading zeros as in "007" are plain decimal.
  const Case cases[] = {
      {"0", 0},           {"42", 42},         {"+42", 42},
      {"-42", -42},       {"  7", 7},         {"$1F", 31},
      {"x1f", 31},        {"0x10", 16},       {"-$10", -16},
      {"2147483647", 2147483647},             {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},  {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElse) {
  // "12 " fails because only leading blanks are skipped, "\t5" fails because only spaces count as
  // blanks, and "$100000000" needs more than 32 bits.
  const char* bad[] = {"",   " ",    "+",  "-",  "12 ", "1.5", "abc",        "$",
                       "$G", "12a",  "2147483648", "-2147483649", "$100000000",
                       "\t5", "1e3", "--1"};
  for (const char* text : bad) {
    EXPECT_THROW(StrToInt(text), ConvertError) << text;
    int32_t v = 99;
    EXPECT_FALSE(TryStrToInt(text, v)) << text;
  }
  // The message quotes the rejected text.
  try {
    StrToInt("abc");
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

TEST(FloatText, GeneralFormWithPoint) {
  struct Case {
    double value;
    const char* text;
  };
  // 1/3 and 2/3 show rounding at 15 digits, and 1e15 is the first power of ten written with 'E'.
  const Case cases[] = {
      {0.0, "0"},          {1.5, "1.5"},
      {-2.25, "-2.25"},    {100.0, "100"},
      {0.1, "0.1"},        {0.0001, "0.0001"},
      {0.00001, "1E-5"},   {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},   {-1.5e20, "-1.5E20"},
      {3.14159, "3.14159"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

TEST(FloatText, ReadsWithPointWhateverTheLocale) {
  // A locale with a decimal comma must not change what is read or written.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  // When that locale is not installed, setlocale leaves the current one in place.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  // Restores the previous numeric locale for the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());

  EXPECT_DOUBLE_EQ(StrToFloat(" -.5 "), -0.5);
  EXPECT_DOUBLE_EQ(StrToFloat("2"), 2.0);
  EXPECT_DOUBLE_EQ(StrToFloat("1e3"), 1000.0);
  EXPECT_DOUBLE_EQ(StrToFloat("+3."), 3.0);
  // "1,5" uses a comma, "1e" has an exponent without digits, and "1.5F" and "1.5.2" have trailing
  // characters.
  for (const char* text : {"", ".", "1,5", "1.5F", "abc", "1e", "1.5.2"})
    EXPECT_THROW(StrToFloat(text), ConvertError) << text;
}

}  // namespace
}  // namespace platform
