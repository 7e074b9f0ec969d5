/*
 * Round-trips texts with line breaks and "]" through ToText and FromText, checking that they stay
 * one section and one key. Plain paths and values with "=" or ";" are checked to stay as written.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A text stored in an ini stays one value of one key in one section, whatever it holds.
TEST(IniFile, NoTextAddsLinesKeysOrSections) {
  // One case for each break form (CR LF, LF, lone CR), plus a "]" that would otherwise end the
  // section name early.
  const std::string hostile[] = {
      "Bob\r\n[Other]\r\nkey=1",
      "Bob\n[Other]\nkey=1",
      "Bob\r[Other]\rkey=1",
      "Bob] x\r\nkey=1",
  };
  for (const std::string& text : hostile) {
    IniFile ini;
    ini.WriteString("DDF Descriptions - " + text, "NPC Name", text);
    const IniFile back = IniFile::FromText(ini.ToText());
    EXPECT_FALSE(back.SectionExists("Other")) << text;
    EXPECT_EQ(back.ReadSection("DDF Descriptions - " + text), std::vector<std::string>{"NPC Name"}) << text;
    EXPECT_EQ(back.ReadString("DDF Descriptions - " + text, "NPC Name", "?"), IniValue(text)) << text;
    // The ini that was written, not only the one read back, returns the escaped form.
    EXPECT_EQ(ini.ReadString("DDF Descriptions - " + text, "NPC Name", "?"), IniValue(text)) << text;
  }
}

TEST(IniFile, PlainTextsAndPathsStayAsTheyAre) {
  IniFile ini;
  ini.WriteString("DDF Settings - Ann", "SSL Path", "C:\\games\\new\\scripts\\");
  ini.WriteString("DDF Settings - Ann", "Template", "a = b; c");
  // The value keeps its " = " and ";" because only the first "=" splits a line and ";" starts a
  // comment only at the start of a line.
  EXPECT_EQ(ini.ToText(), "[DDF Settings - Ann]\r\nSSL Path=C:\\games\\new\\scripts\\\r\nTemplate=a = b; c\r\n\r\n");
  EXPECT_EQ(IniValue("one\r\ntwo\nthree\rfour"), "one\\ntwo\\nthree\\nfour");
  EXPECT_EQ(IniSectionName(" a]b\r\n "), "a_b\\n");
}

}  // namespace
}  // namespace platform
