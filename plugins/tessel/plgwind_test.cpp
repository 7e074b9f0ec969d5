// Filling the project template: each placeholder in its place of the order, snippets for the
// ticked entry points, line ends made CR LF.
#include "plugins/tessel/plgwind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/files.h"

namespace tessel {
namespace {

const char* const kOptionalPlaceholders =
    "a\r\n<insert_pluginconfig>\r\n<insert_pluginclose>\r\n<insert_pluginupdate>\r\n<insert_debugintercept>\r\n"
    "exports <pluginconfig><pluginclose><pluginupdate><debugintercept>x\r\nb\r\n";

TemplateValues Ticked() {
  TemplateValues v;
  v.PluginConfig = v.PluginClose = v.PluginUpdate = v.DebugIntercept = true;
  return v;
}

// The configuration entry point's code as its box writes it.
std::string ConfigSnippet() {
  return "// This procedure defines the code for launching a configuration dialog box\r\n"
         "procedure PluginConfig (basepath: shortstring); stdcall;\r\nbegin\r\nend;\r\n";
}

TEST(FillPluginTemplateTest, Cases) {
  TemplateValues named;
  named.PluginName = "My <author> plugin";
  named.Author = "Ann";
  named.LibName = LibraryName("/some/folder/MyPlug.dpr");
  TemplateValues described;
  described.PluginDesc = "one\\ntwo";
  described.AppDesc = "line\r\nbreak";
  TemplateValues typedSnippet;
  typedSnippet.PluginDesc = "see <insert_pluginconfig> and <pluginappdesc>";
  typedSnippet.AppDesc = "app";
  typedSnippet.PluginConfig = true;
  TemplateValues split;
  split.PluginName = "a\\";
  split.Author = "nb";
  TemplateValues keyed;
  keyed.ShortCut = "Ctrl+Alt+T";
  keyed.AddToMenu = true;
  struct Case {
    const char* name;
    std::string templateText;
    TemplateValues values;
    std::string expected;
  } cases[] = {
      {"libname twice", "library <libname>;\nuses <libname>;", named, "library MyPlug;\r\nuses MyPlug;\r\n"},
      {"a placeholder typed into a text stays as typed", "<pluginname> by <author>", named,
       "My <author> plugin by Ann\r\n"},
      {"a snippet's placeholder typed with its box ticked stays as typed", "{ <plugindesc> }\n<insert_pluginconfig>",
       typedSnippet, "{ see <insert_pluginconfig> and <pluginappdesc> }\r\n" + ConfigSnippet()},
      {"a backslash ending one text and an n starting the next are no line break", "<pluginname><author>|x\\<author>",
       split, "a\\nb|x\\nb\r\n"},
      {"nothing ticked leaves the lines around", kOptionalPlaceholders, {},
       "a\r\n\r\n\r\n\r\n\r\nexports x\r\nb\r\n"},
      {"typed backslash n and line breaks", "<plugindesc>|<pluginappdesc>", described, "one\r\ntwo|line\r\nbreak\r\n"},
      {"lone LF and CR line ends", "a\nb\rc\r\nd", {}, "a\r\nb\r\nc\r\nd\r\n"},
      {"template backslash n", "x\\ny", {}, "x\r\ny\r\n"},
      {"no hot key, not in the menu", "[<shortcut>] <addtomenu>", {}, "[] False\r\n"},
      {"hot key, in the menu", "[<shortcut>] <addtomenu>", keyed, "[Ctrl+Alt+T] True\r\n"},
      {"placeholders are case-sensitive", "<LIBNAME><Author>", named, "<LIBNAME><Author>\r\n"},
      {"empty template", "", named, ""},
      {"every entry point ticked", kOptionalPlaceholders, Ticked(),
       "a\r\n"
       "// This procedure defines the code for launching a configuration dialog box\r\n"
       "procedure PluginConfig (basepath: shortstring); stdcall;\r\nbegin\r\nend;\r\n\r\n"
       "// This procedure is called when the host application is\r\n"
       "// being closed. Here you should make sure the plugin\r\n"
       "// closes all windows it has opened.\r\n"
       "procedure PluginClose; stdcall;\r\nbegin\r\nend;\r\n\r\n"
       "// This procedure is called when the plugin needs to update its display\r\n"
       "// due to changes made to the dialogue\r\n//\r\n"
       "procedure PluginUpdate; stdcall;\r\nbegin\r\nend;\r\n\r\n"
       "// This function is used when you want to receive debug messages from the\r\n"
       "// host application\r\n//\r\n"
       "procedure DebugIntercept (msg: pchar); stdcall;\r\nbegin\r\nend;\r\n"  // no line break of its own
       "exports PluginConfig,PluginClose,PluginUpdate,DebugIntercept,x\r\nb\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillPluginTemplate(c.templateText, c.values), c.expected) << c.name;
}

// Inside a string literal of the template a typed text stays a valid literal: its quotes doubled,
// its line breaks written as character codes; in comments and code it stands as typed.
TEST(FillPluginTemplateTest, TypedTextsStayInsideTheirLiterals) {
  TemplateValues v;
  v.PluginName = "Bob's \"tool\"";
  v.AppDesc = "one\r\ntwo\\nthree\nfour";
  v.Author = "it's me";
  const std::string tpl =
      "{ <pluginname> by <author> }\r\n"
      "Result := '<pluginname>'; // <pluginname>\r\n"
      "Result := 'x''<author>';\r\n"
      "Result := '<pluginappdesc>';\r\n"
      "(* '<author> *) x := '<author>';\r\n";
  EXPECT_EQ(FillPluginTemplate(tpl, v),
            "{ Bob's \"tool\" by it's me }\r\n"
            "Result := 'Bob''s \"tool\"'; // Bob's \"tool\"\r\n"
            "Result := 'x''it''s me';\r\n"
            "Result := 'one'#13#10'two'#13#10'three'#10'four';\r\n"
            "(* 'it's me *) x := 'it''s me';\r\n");
  // A name holding a placeholder keeps it, in the literal's form as well.
  v.PluginName = "<author>'s";
  EXPECT_EQ(FillPluginTemplate("'<pluginname>'", v), "'<author>''s'\r\n");
}

// Inside a comment of the template a typed text cannot end the comment: a '}' in a { } comment
// becomes ')', a "*)" in a (* *) comment "* )", and a line break in a line comment goes on
// with "//".
TEST(FillPluginTemplateTest, TypedTextsStayInsideTheirComments) {
  TemplateValues v;
  v.PluginName = "a } b := 1; {";
  v.Author = "x *) y";
  v.PluginDesc = "one\r\ntwo\\nthree} four";
  v.AppDesc = "<pluginappdesc> stays }";
  const std::string tpl =
      "{ <pluginname> <plugindesc> }\r\n"
      "(* <author> <pluginname> *)(*<author>*)(* <author>)*)\r\n"
      "x := 1; // <plugindesc>\r\n"
      "y := '<appdesc>'; z := 2; // a } <pluginappdesc>\r\n";
  EXPECT_EQ(FillPluginTemplate(tpl, v),
            "{ a ) b := 1; { one\r\ntwo\r\nthree) four }\r\n"
            "(* x * ) y a } b := 1; { *)(*x * ) y*)(* x * ) y)*)\r\n"
            "x := 1; // one\r\n//two\r\n//three} four\r\n"
            "y := '<appdesc>'; z := 2; // a } <pluginappdesc> stays }\r\n");
  // A '*' at the end of a text that the template's ')' follows.
  v.Author = "x *";
  EXPECT_EQ(FillPluginTemplate("(* <author>)*) (* <author> *)", v), "(* x * )*) (* x * *)\r\n");
  // Texts without those characters stand as typed.
  v = TemplateValues();
  v.PluginName = "Plain (name) * 3";
  EXPECT_EQ(FillPluginTemplate("{ <pluginname> } (* <pluginname> *) // <pluginname>", v),
            "{ Plain (name) * 3 } (* Plain (name) * 3 *) // Plain (name) * 3\r\n");
}

// The code of a Pascal text as its compiler sees it: comments dropped, and each string constant
// (literals and character codes such as #13#10 joined) as one "S".
std::string PascalCode(const std::string& text) {
  std::string code;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '{') {
      i = std::min(text.find('}', i), text.size()) + 1;
      code += ' ';
    } else if (text.compare(i, 2, "(*") == 0) {
      i = std::min(text.find("*)", i + 2), text.size()) + 2;
      code += ' ';
    } else if (text.compare(i, 2, "//") == 0) {
      i = std::min(text.find_first_of("\r\n", i), text.size());
    } else if (c == '\'' || (c == '#' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])))) {
      while (i < text.size() && (text[i] == '\'' || text[i] == '#')) {
        if (text[i] == '#') {
          for (++i; i < text.size() && isdigit(static_cast<unsigned char>(text[i]));) ++i;
          continue;
        }
        // A literal up to its closing quote; a doubled quote stands for one and goes on.
        for (++i; i < text.size() && text[i] != '\r' && text[i] != '\n'; ++i) {
          if (text[i] != '\'') continue;
          if (i + 1 < text.size() && text[i + 1] == '\'') ++i;
          else break;
        }
        ++i;
      }
      code += 'S';
    } else {
      code += c;
      ++i;
    }
  }
  return code;
}

// The shipped template filled with hostile texts reads, to a Pascal compiler, as the same code as
// with plain texts: no text ends its comment or its literal.
TEST(FillPluginTemplateTest, ShippedTemplateKeepsItsCodeWhateverIsTyped) {
  const std::string tpl = platform::ReadFileBytes(ZOR_SOURCE_DIR "/share/plugins/Plugintemplate.txt");
  TemplateValues plain;
  plain.PluginName = plain.PluginDesc = plain.Author = plain.AppDesc = plain.LibName = "Plain";
  plain.ShortCut = "Ctrl+P";
  const std::string expected = PascalCode(FillPluginTemplate(tpl, plain));
  ASSERT_NE(expected.find("Result := S;"), std::string::npos) << expected;
  for (const char* hostile : {"a } Halt; {", "a *) Halt; (*", "it's'; Halt; '", "one\r\nHalt;\r\n", "one\\nHalt;",
                              "one\rHalt;", "one\nHalt;", "} end. {", "// Halt;", "{$R evil.res}", "\\", "'"}) {
    SCOPED_TRACE(hostile);
    TemplateValues v = plain;
    v.PluginName = v.PluginDesc = v.Author = v.AppDesc = v.ShortCut = hostile;
    EXPECT_EQ(PascalCode(FillPluginTemplate(tpl, v)), expected);
  }
}

TEST(FillPluginTemplateTest, DebugInterceptSnippetEndsWithoutLineBreak) {
  TemplateValues v;
  v.DebugIntercept = true;
  EXPECT_EQ(FillPluginTemplate("<insert_debugintercept>after", v),
            "// This function is used when you want to receive debug messages from the\r\n"
            "// host application\r\n//\r\nprocedure DebugIntercept (msg: pchar); stdcall;\r\nbegin\r\nend;after\r\n");
}

TEST(LibraryNameTest, APascalIdentifierMadeOfTheFileName) {
  const struct {
    std::string outputFile;
    std::string library;  // empty: none can be made
  } cases[] = {
      {"C:\\work\\MyPlug.dpr", "MyPlug"},
      {"/work/MyPlug", "MyPlug"},
      {"/work/My.Plug.dpr", "My_Plug"},
      {"My Plugin.dpr", "My_Plugin"},
      {"my-plugin.dpr", "my_plugin"},
      {"my  --plugin_2.dpr", "my_plugin_2"},
      {"1plug.dpr", "_1plug"},
      {"begin.dpr", "_begin"},
      {"LIBRARY.dpr", "_LIBRARY"},
      {"inline.dpr", "_inline"},
      {"it's.dpr", "it_s"},
      {"Pl\xc3\xbcgin.dpr", "Pl_gin"},  // UTF-8
      {"Pl\xfcgin.dpr", "Pl_gin"},      // Latin-1
      {"__init__.dpr", "__init__"},
      {"X; procedure Injected; begin end; {.dpr", "X_procedure_Injected_begin_end_"},
      {std::string(200, 'A') + ".dpr", std::string(kMaxLibraryName - 1, 'A')},
      {".dpr", ""},
      {"---.dpr", ""},
      {"_.dpr", ""},
      {"C:\\work\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LibraryName(c.outputFile), c.library) << c.outputFile;
}

TEST(LibraryNameTest, ANameTheCodeUsesGetsAnUnderscore) {
  const std::string tpl = "library <libname>;\nuses Foo, Bar_2; { Comment } // Line\nconst X = $FF + #13; S = 'Quoted';";
  const struct {
    const char* outputFile;
    const char* library;
  } cases[] = {
      {"Foo.dpr", "_Foo"},     {"bar_2.dpr", "_bar_2"},   {"X.dpr", "_X"},
      {"Comment.dpr", "Comment"}, {"Line.dpr", "Line"},   {"Quoted.dpr", "Quoted"},
      {"FF.dpr", "FF"},        {"libname.dpr", "libname"},
      {"shortstring.dpr", "_shortstring"},  // in a snippet's code
      {"PluginConfig.dpr", "_PluginConfig"},
  };
  for (const auto& c : cases) EXPECT_EQ(LibraryName(c.outputFile, tpl), c.library) << c.outputFile;
  const std::string shipped = platform::ReadFileBytes(ZOR_SOURCE_DIR "/share/plugins/Plugintemplate.txt");
  EXPECT_EQ(LibraryName("SysUtils.dpr", shipped), "_SysUtils");
  EXPECT_EQ(LibraryName("Forms.dpr", shipped), "_Forms");
}

TEST(LibraryNameTest, ANameOfAUnitTheProjectLinksGetsAnUnderscore) {
  // Free Pascal links these into every project of the template; a library of one's name fails at
  // the link step with "multiple definition of `_$SYSTEM$_Ld2'", in any case of its letters.
  const std::string shipped = platform::ReadFileBytes(ZOR_SOURCE_DIR "/share/plugins/Plugintemplate.txt");
  for (const std::string name : {"System", "system", "SYSTEM", "SysInit", "BaseUnix", "Unix", "UnixType", "Types",
                                 "Math", "Windows", "Messages", "ObjPas", "TypInfo", "SysConst", "Controls"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LibraryName(name + ".dpr", shipped), "_" + name);
    EXPECT_EQ(LibraryName(name + ".dpr"), "_" + name);  // whatever the template
  }
  // Names that merely start like one stay as they are.
  EXPECT_EQ(LibraryName("SystemCheck.dpr", shipped), "SystemCheck");
  EXPECT_EQ(LibraryName("MathQuiz.dpr", shipped), "MathQuiz");
}

}  // namespace
}  // namespace tessel
