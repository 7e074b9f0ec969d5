// The tests' reader of message files must fail and succeed where the game's loader does, or the
// tests that use it prove nothing.
#include "ddf/testmsgloader.h"

#include <gtest/gtest.h>

namespace ddf::test {
namespace {

TEST(MsgLoader, ReadsFieldsAsTheGameDoes) {
  struct Case {
    // Only the number and text of each entry are compared; sounds are left out.
    const char* name;
    std::string bytes;
    std::vector<std::pair<int32_t, std::string>> entries;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"comments and blank lines", "# Message file for a.ssl \r\n# Number of nodes: 1\r\n\r\n", {}},
      {"one entry", "# head\r\n{200}{}{Hello.}\r\n", {{200, "Hello."}}},
      {"text with a brace that opens", "{1}{}{Press {E}\r\n", {{1, "Press {E"}}},
      {"line feeds dropped, CR kept", "{1}{}{one\r\ntwo\nthree}", {{1, "one\rtwothree"}}},
      {"anything between entries", "x{1}{}{a} junk ## {2}\n{snd}\n{b}", {{1, "a"}, {2, "b"}}},
      {"signs", "{-5}{}{a}{+7}{}{b}", {{-5, "a"}, {7, "b"}}},
      // The game has no comment lines: braces in one make a message of their own.
      {"an entry in a comment line", "# {1}{}{b}\r\n", {{1, "b"}}},
      {"a later number again", "{1}{}{a}{1}{}{b}", {{1, "a"}, {1, "b"}}},
      {"longest text", "{1}{}{" + std::string(1023, 'x') + "\n\n}", {{1, std::string(1023, 'x')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMsgLoad load = LoadMsgAsGame(c.bytes);
    // The failure text is printed, so a case that fails shows the reason.
    EXPECT_TRUE(load.Loaded()) << load.Failure;
    std::vector<std::pair<int32_t, std::string>> entries;
    for (const TMsgEntry& e : load.Entries) entries.emplace_back(e.Number, e.Text);
    EXPECT_EQ(entries, c.entries);
  }
  // Number 1 comes twice: Texts keeps the later "c", and RepeatedNumbers lists 1 only once.
  const TMsgLoad twice = LoadMsgAsGame("{1}{}{a}{2}{}{b}{1}{}{c}");
  EXPECT_EQ(twice.Texts(), (std::map<int32_t, std::string>{{1, "c"}, {2, "b"}}));
  EXPECT_EQ(twice.RepeatedNumbers(), std::vector<int32_t>{1});
  // CountText counts every entry, including the earlier one that Texts replaced.
  EXPECT_EQ(twice.CountText("a"), 1u);
  // The argument loses its line feed just as the loaded text does, so "a\rb" matches "a\rb".
  EXPECT_EQ(LoadMsgAsGame("{1}{}{a\r\nb}").CountText("a\r\nb"), 1u);
}

TEST(MsgLoader, FailsTheWholeFileWhereTheGameDoes) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"a closing brace in a text", "{1}{}{Press {E} to pass.}\r\n"},
      {"a smiley", "{1}{}{}:(}"},
      {"a closing brace in a comment", "# said when (the player} is gone\r\n{1}{}{a}"},
      {"a field left open", "{1}{}{a"},
      {"an entry without its text", "{1}{}"},
      {"a number field with letters", "{2x}{}{a}"},
      {"an empty number field", "{}{}{a}"},
      {"a sign alone", "{-}{}{a}"},
      {"a blank in the number", "{ 1}{}{a}"},
      {"a number past 32 bits", "{2147483648}{}{a}"},
      {"a text of 1,024 bytes", "{1}{}{" + std::string(1024, 'x') + "}"},
      {"CRs count", "{1}{}{" + std::string(1023, '\r') + "x}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMsgLoad load = LoadMsgAsGame(c.bytes);
    EXPECT_FALSE(load.Loaded());
  }
  // Magnitudes up to INT32_MAX + 1 pass the digit loop before the sign is applied, so the lowest
  // 32-bit value loads.
  EXPECT_TRUE(LoadMsgAsGame("{-2147483648}{}{a}").Loaded());
  EXPECT_TRUE(LoadMsgAsGame("{2147483647}{}{a}").Loaded());
}

}  // namespace
}  // namespace ddf::test
