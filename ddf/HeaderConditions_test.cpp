/*
 * Checks the #if arithmetic, macro replacement, include names built by macros and parameter-list
 * parsing against fixed cases. A Macros object holds a few definitions and hands out a
 * TMacroLookup over them, and each test passes that lookup to the function under test. Expected
 * results follow GNU cpp, so a faulty expression counts as false.
 */
#include "ddf/HeaderConditions.h"

#include <gtest/gtest.h>

#include <map>

namespace ddf {
namespace {

// A few macros, looked up as a header reader looks them up.
class Macros {
 public:
  Macros() {
    Define("F", "(x) ((x) + 1)");
    Define("EMPTY", "");
    // The leading blank keeps this object-like: Define marks a macro function-like only when its
    // text starts with "(".
    Define("TEN", " 10");
    Define("CALL", "(f, v) f(v)");
    Define("VA", "(a, ...) (a + TAIL(__VA_ARGS__))");
    Define("TAIL", "(...) __VA_ARGS__");
    Define("CAT", "(a, b) a ## b");
    Define("HEADER", " \"sub/x.h\"");
    Define("SYSTEM", " <sys/y.h>");
  }
  const TMacroLookup& Lookup() const { return lookup_; }

 private:
  void Define(const std::string& name, const std::string& text) {
    texts_[name] = text;
    // The view points into texts_; a std::map never moves its elements on later inserts, so the
    // view stays valid as more names are defined.
    macros_[name] = TMacroText{texts_[name], !text.empty() && text[0] == '('};
  }
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, TMacroText, std::less<>> macros_;
  // The lambda captures this, so it reads this object's macros_ and gives nullptr for an undefined
  // name.
  TMacroLookup lookup_ = [this](std::string_view name) -> const TMacroText* {
    const auto at = macros_.find(name);
    return at == macros_.end() ? nullptr : &at->second;
  };
};

// What GNU cpp makes of each expression with those macros defined: a fault is a block not taken.
TEST(HeaderConditions, ExpressionsAsGnuCppComputesThem) {
  const Macros macros;
  // Example: "CALL(F, TEN)" becomes F(TEN), then ((10) + 1), which is 11; "CAT(, TEN)" pastes an
  // empty argument onto TEN, which then becomes 10.
  struct Case {
    const char* expression;
    bool holds;
  } cases[] = {
      {"1 + 2 * 3 == 7", true},
      {"-1 > 0u", true},                      // the signed side becomes unsigned
      {"0x7fffffffffffffff + 1 < 0", true},   // intmax_t wraps
      {"18446744073709551615 == -1", true},   // too large for intmax_t: unsigned
      {"1 << 63 < 0", true},
      {"-16 >> 2 == -4", true},
      {"'\\377' < 0", true},                  // char is signed
      {"'ab' == 24930", true},
      {"0b101 == 5", true},
      {"F(F(1)) == 3", true},
      {"EMPTY 1", true},
      {"CALL(F, TEN) == 11", true},
      {"VA(1, 2) == 3", true},
      {"CAT(TE, N) == 10", true},
      {"CAT(, TEN) == 10", true},
      {"F", false},                           // a function-like macro without "(" stays a name: 0
      {"defined", false},
      {"\"text\"", false},
      {"1.0", false},
      {"(1", false},
      {"1 +", false},
      {"09", false},
      {"UNDEFINED_CALL(1)", false},
      {"F(1, 2)", false},
  };
  // The expression is streamed into the failure message, so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(ConditionHolds(c.expression, macros.Lookup()), c.holds) << c.expression;
}

TEST(HeaderConditions, IncludeNamesThatMacrosGive) {
  const Macros macros;
  const std::optional<TIncludeName> quoted = ExpandedIncludeName("HEADER", macros.Lookup());
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->Name, "sub/x.h");
  EXPECT_FALSE(quoted->Angle);
  const std::optional<TIncludeName> angle = ExpandedIncludeName("SYSTEM", macros.Lookup());
  ASSERT_TRUE(angle);
  EXPECT_EQ(angle->Name, "sys/y.h");
  EXPECT_TRUE(angle->Angle);
  // TEN gives 10, which is neither quoted nor bracketed, so no file name results.
  EXPECT_FALSE(ExpandedIncludeName("TEN", macros.Lookup()));
  EXPECT_FALSE(ExpandedIncludeName("NOT_A_MACRO", macros.Lookup()));
}

TEST(HeaderConditions, ParameterLists) {
  for (const char* good : {"(a, b) a", "( a ) a", "() 1", "(...) __VA_ARGS__", "(a, ...) a", "(args...) args"})
    EXPECT_TRUE(HasParameterList(good)) << good;
  // " (a) a" fails because the list must begin at the text's first byte.
  for (const char* bad : {"(a, ) a", "(1) a", "(a b) a", "(... , a) a", "(a", " (a) a", ""})
    EXPECT_FALSE(HasParameterList(bad)) << bad;
}

}  // namespace
}  // namespace ddf
