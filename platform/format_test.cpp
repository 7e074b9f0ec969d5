/*
 * Checks Format against tables of patterns, arguments and expected results, together with the 1024
 * bound on widths and precisions and the patterns that must throw FormatError.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace platform {
namespace {

TEST(Format, AppliesSlots) {
  struct Case {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* expected;
  };
  // Arguments that no slot takes are ignored, as "100%%" and "no slot" show. An upper-case letter
  // works like its lower-case one.
  const Case cases[] = {
      {"plain", {}, "plain"},
      {"%s", {std::string("item")}, "item"},
      {"a%%b", {}, "a%b"},
      {"100%%", {std::string("x")}, "100%"},
      {"no slot", {std::string("ignored")}, "no slot"},
      {"[%5s]", {std::string("ab")}, "[   ab]"},
      {"[%-5s]", {std::string("ab")}, "[ab   ]"},
      {"[%.2s]", {std::string("abcd")}, "[ab]"},
      {"[%1s]", {std::string("abcd")}, "[abcd]"},
      {"%1:s %0:s %s", {std::string("a"), std::string("b")}, "b a b"},
      {"%d/%d", {int32_t{-7}, int32_t{42}}, "-7/42"},
      {"[%4d][%-4d][%.3d]", {int32_t{5}, int32_t{5}, int32_t{-5}}, "[   5][5   ][-005]"},
      {"%*d", {int32_t{3}, int32_t{1}}, "  1"},
      {"%S", {std::string("up")}, "up"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, c.args), c.expected) << c.pattern;
}

// Exactly 1024 is still accepted, for a width and for a precision alike.
TEST(Format, TakesWidthsUpToTheLimit) {
  EXPECT_EQ(Format("%1024s", {std::string("x")}).size(), 1024u);
  EXPECT_EQ(Format("%.1024d", {int32_t{7}}).size(), 1024u);
}

TEST(Format, FailsWhereThePlatformRoutineFails) {
  struct Case {
    const char* pattern;
    std::vector<FormatArg> args;
  };
  // "%value%" fails at 'v', which is no known letter. "%0:999999s" fails while its width is still
  // being read, before any padding is built. "%*s" fails because its '*' argument is 1025.
  const Case cases[] = {
      {"%s %s", {std::string("only one")}},       // missing argument
      {"%d", {std::string("text")}},              // wrong type
      {"%s", {int32_t{1}}},                       // wrong type
      {"%value% == 1", {std::string("x")}},       // unknown letter
      {"50%", {std::string("x")}},                // percent sign at the end
      {"%q", {std::string("x")}},                 // unknown letter
      {"%5", {std::string("x")}},                 // no letter
      {"%2:s", {std::string("a"), std::string("b")}},  // index past the arguments
      {"%s", {}},
      {"%0:999999s", {std::string("x")}},           // a width that would blow the text up
      {"%1025s", {std::string("x")}},
      {"%.1025d", {int32_t{1}}},
      {"%*s", {int32_t{1025}, std::string("x")}},
  };
  for (const Case& c : cases) EXPECT_THROW(Format(c.pattern, c.args), FormatError) << c.pattern;
}

}  // namespace
}  // namespace platform
