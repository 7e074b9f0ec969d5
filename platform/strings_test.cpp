/*
 * Pins down the edge cases of the text helpers: every line-end form, empty inputs, overlapping and
 * self-containing replacements, and bytes outside ASCII.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(StringList, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string text;
    StringList lines;
  };
  // "\r\n\r\n" holds two CR LF pairs, each ending an empty line; "x\r" ends at a lone CR; an
  // embedded NUL byte stays within its line.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"\r\n\r\n", {"", ""}},
      {"x\r", {"x"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(StringList, JoinsWithCrLfAfterEveryLine) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  // Joining split lines turns every lone CR or LF into CR LF and ends the last line too.
  EXPECT_EQ(JoinLines(SplitLines("a\nb\rc")), "a\r\nb\r\nc\r\n");
}

TEST(Replace, FirstAndAll) {
  EXPECT_EQ(ReplaceFirst("##A## ##A##", "##A##", "x"), "x ##A##");
  EXPECT_EQ(ReplaceAll("##A## ##A##", "##A##", "x"), "x x");
  EXPECT_EQ(ReplaceFirst("abc", "zz", "x"), "abc");
  // A replacement that contains the searched text is not searched again.
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");
  // The second match would start inside the first, so only one is replaced.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceFirst("case CASE", "CASE", "x"), "case x");
}

TEST(Case, FoldsOnlyAsciiLetters) {
  // The bytes \xe4 and \xd6 are above 127, so the helpers leave them as they are.
  EXPECT_EQ(UpperCase("abz\xe4\xd6_1"), "ABZ\xe4\xd6_1");
  EXPECT_EQ(LowerCase("ABZ\xc4"), "abz\xc4");
  EXPECT_TRUE(SameText("Global Config", "GLOBAL config"));
  EXPECT_FALSE(SameText("\xe4", "\xc4"));
  EXPECT_FALSE(SameText("ab", "abc"));
}

TEST(WithoutFinalStop, KeepsTheSentenceAndItsInnerStops) {
  const std::pair<const char*, const char*> cases[] = {
      {"Access is denied.", "Access is denied"},
      {"No such file or directory", "No such file or directory"},
      {"Cannot open file \"a.tpl\". Path not found. ", "Cannot open file \"a.tpl\". Path not found"},
      {"...", ""},
      {"", ""},
  };
  // A text made only of stops becomes empty.
  for (const auto& [text, kept] : cases) EXPECT_EQ(WithoutFinalStop(text), kept) << text;
}

TEST(Trim, RemovesBlanksAndControlCharacters) {
  // The \x01 byte, the tab, the CR and the LF all fall within codes 0 to 32.
  EXPECT_EQ(Trim(" \t\r\nname \x01"), "name");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a b"), "a b");
}

}  // namespace
}  // namespace platform
