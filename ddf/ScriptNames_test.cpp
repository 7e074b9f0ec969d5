#include "ddf/ScriptNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ddf/DLGDef.h"
#include "ddf/test_support.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace ddf {
namespace {

std::string ShippedTemplate() {
  return platform::ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/share/ssltemplates/basic_dialogue.tpl");
}

TEST(ScriptIdentifier, KeepsOnlyWhatTheScriptTakes) {
  struct Case {
    std::string name, identifier;
  } cases[] = {
      {"Node1", "Node1"},
      {"Re fuse", "Re_fuse"},
      {"Re-fuse", "Re_fuse"},
      {"_x9", "_x9"},
      {"Doc\xc4", "Doc_"},
      {"\xc4\xc5\xd6\xe4\xe5\xf6", "______"},
      {"caf\xe9!", "caf__"},
      {"a\r\nb", "a__b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptIdentifier(c.name), c.identifier) << c.name;
}

// One name of a dialogue: what it is and the name as written; a local variable by "local".
struct TName {
  const char* what;
  std::string name;
};

void AddAll(TScriptNames& names, const std::vector<TName>& list) {
  for (const TName& n : list) {
    if (std::string(n.what) == "local variable")
      names.AddVariable(n.name, true);
    else if (std::string(n.what) == "variable")
      names.AddVariable(n.name, false);
    else
      names.Add(n.what, n.name);
  }
}

// The message of the check, or "" when the names are fine.
std::string CheckMessage(const std::vector<TName>& list, const std::string& templateText) {
  TScriptNames names;
  names.AddTemplateNames(templateText);
  try {
    AddAll(names, list);
  } catch (const platform::TextError& e) {
    return e.what();
  }
  return "";
}

TEST(ScriptNames, RefusesNamesThatAreOneInTheScript) {
  struct Case {
    std::vector<TName> names;
    std::vector<std::string> parts;  // parts of the message; none: the names are fine
  } cases[] = {
      {{{"node", "Re fuse"}, {"node", "Re-fuse"}}, {"\"Re fuse\" (Re_fuse in the script)", "\"Re-fuse\" (Re_fuse"}},
      {{{"node", "Greeting"}, {"variable", "greeting"}}, {"node \"Greeting\"", "variable \"greeting\"", "case"}},
      {{{"node", "Doc\xc4"}, {"skill check", "Doc_"}}, {"node \"Doc\xc4\" (Doc_ in the script)", "skill check \"Doc_\""}},
      {{{"timed event", "Bell"}, {"float node", "BELL"}}, {"timed event \"Bell\"", "float node \"BELL\""}},
      {{{"procedure", "Greet"}, {"node", "greet"}}, {"procedure \"Greet\"", "node \"greet\""}},
      {{{"node", "A"}, {"node", "A"}}, {"node \"A\" and the node \"A\" are one name"}},
      {{{"node", "start"}}, {"node \"start\"", "the script template defines the procedure start"}},
      {{{"node", "Talk_P_Proc"}}, {"\"Talk_P_Proc\"", "the procedure talk_p_proc"}},
      {{{"node", "talk p proc"}}, {"\"talk p proc\" (talk_p_proc in the script)", "procedure talk_p_proc"}},
      {{{"node", "Node999"}}, {"procedure Node999"}},
      {{{"node", "NAME"}}, {"the macro NAME"}},
      {{{"local variable", "Herebefore"}}, {"local variable \"Herebefore\" (LVAR_Herebefore", "macro LVAR_Herebefore"}},
      {{{"node", "while"}}, {"node \"while\"", "while is a reserved word of the script language"}},
      {{{"skill check", "If"}}, {"skill check \"If\"", "if is a reserved word"}},
      {{{"variable", "PROCEDURE"}}, {"variable \"PROCEDURE\"", "procedure is a reserved word"}},
      {{{"node", "break"}}, {"break is a reserved word"}},
      {{{"procedure", "include"}}, {"include is a reserved word"}},
      {{{"node", "random"}}, {"node \"random\"", "random is a built-in procedure of the script language"}},
      {{{"timed event", "Display_Msg"}}, {"display_msg is a built-in procedure"}},
      // Fine: different names, a local variable is LVAR_ + its name, empty names are the parse's,
      // and a macro of the headers is none of the template's or the language's names.
      {{{"node", "Start1"}, {"node", "Refuse"}, {"variable", "x"}, {"local variable", "while"},
        {"local variable", "y"}, {"node", "y"}, {"node", ""}, {"node", ""}, {"node", "reply"}},
       {}},
  };
  const std::string tpl = ShippedTemplate();
  for (const Case& c : cases) {
    const std::string message = CheckMessage(c.names, tpl);
    SCOPED_TRACE(c.names.front().name);
    if (c.parts.empty()) {
      EXPECT_EQ(message, "");
      continue;
    }
    for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

// The macros of the headers count in their own case; a function-like one leaves a bare name
// alone, but not a name that the script defines as a macro itself.
TEST(ScriptNames, HeaderMacrosAsThePreprocessorMeetsThem) {
  THeaderMacros macros;
  macros.Add("BARTER", false, "the header sfall.h");
  macros.Add("Reply", true, "the header command.h");
  macros.Add("LVAR_told", true, "the header command.h");
  struct Case {
    const char* what;
    const char* name;
    const char* message;  // "" when the name is fine
  } cases[] = {
      {"node", "BARTER",
       "The node \"BARTER\" cannot be a name in the script: BARTER is a macro of the header sfall.h, which the "
       "preprocessor puts in its place."},
      {"node", "Barter", ""},
      {"node", "Reply", ""},
      {"procedure", "Reply", ""},
      {"timed event", "Reply",
       "The timed event \"Reply\" cannot be a name in the script: Reply is a macro of the header command.h, which "
       "the script's definition would replace."},
      {"local variable", "told", "LVAR_told is a macro of the header command.h"},
      {"variable", "LVAR_told", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.name);
    TScriptNames names;
    names.UseHeaderMacros(macros);
    std::string message;
    try {
      if (std::string(c.what) == "timed event")
        names.AddMacro(c.what, c.name);
      else
        AddAll(names, {{c.what, c.name}});
    } catch (const platform::TextError& e) {
      message = e.what();
    }
    if (std::string(c.message).empty())
      EXPECT_EQ(message, "");
    else
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// What a text's ${name} may read: an object-like macro of the headers (with its case), a variable
// of the dialogue or a built-in; not a function-like macro, a procedure or a local variable's name.
TEST(ScriptNames, ValuesIncludeTheHeadersObjectLikeMacros) {
  THeaderMacros macros;
  macros.Add("dude_iq", false, "the header command.h");
  macros.Add("Reply", true, "the header command.h");
  TScriptNames names;
  names.UseHeaderMacros(macros);
  AddAll(names, {{"variable", "mood"}, {"node", "Greet"}});
  names.AddVariable("told", true);
  struct Case {
    const char* name;
    bool value;
  } cases[] = {{"dude_iq", true}, {"DUDE_IQ", false}, {"Reply", false}, {"mood", true}, {"MOOD", true},
               {"Greet", false}, {"told", false}, {"LVAR_told", false}, {"game_time", true}, {"game_ticks", false},
               {"while", false}};
  for (const Case& c : cases) EXPECT_EQ(names.IsValue(c.name), c.value) << c.name;
}

// The names that script code uses (a condition) exist at the preprocessor's level (a macro, with
// case; a function-like one only before "(") or at the compiler's (without case); strings and
// comments hold none, and a built-in that takes arguments cannot stand bare.
TEST(ScriptNames, NamesOfCodeExistAtOneOfTheTwoLevels) {
  THeaderMacros macros;
  macros.Add("GVAR_PLAYER_REPUTATION", false, "the header global.h");
  macros.Add("PID_STIMPAK", false, "the header itempid.h");
  macros.Add("Reply", true, "the header command.h");
  TScriptNames names;
  names.AddTemplateNames(ShippedTemplate());
  names.UseHeaderMacros(macros);
  names.AddVariable("visits", false);
  names.AddVariable("Visits", true);
  names.AddVariable("told", true);
  names.Add("node", "Greet");
  names.AddMacro("timed event", "Tick");
  names.AddCodeMacros("x := 1;\r\n  #define GVAR_OF_THE_CODE (7)\r\ny #define NOT_A_DEFINE 1");
  struct Case {
    const char* code;
    const char* fault;  // the start of the fault; "" for none
  } cases[] = {
      {"global_var(GVAR_PLAYER_REPUTATION) > 0", ""},
      {"global_var(GVAR_NO_SUCH_THING) > 0", "GVAR_NO_SUCH_THING is no name of the dialogue"},
      {"global_var(gvar_player_reputation) > 0", "gvar_player_reputation is no name"},
      {"obj_is_carrying_obj_pid(dude_obj, PID_STIMPAK) > 0", ""},
      {"obj_is_carrying_obj_pid(dude_obj, PID_NO_SUCH_ITEM) > 0", "PID_NO_SUCH_ITEM is no name"},
      {"local_var(LVAR_Visits) == 1", ""},
      {"local_var(LVAR_visits) == 1", "LVAR_visits is no name"},
      {"local_var(LVAR_Herebefore) == 0", ""},
      {"visits > 2", ""},
      {"VISITS > 2", ""},
      {"told == 1", "told is no name"},
      {"strlen(\"abc\") > 0", ""},
      {"x == \"NoSuch name\" /* Nope */ // Never", "x is no name"},
      {"dude_obj != 0 /* NoSuch */", ""},
      {"game_ticks > 0", "game_ticks is a built-in procedure of the script language that takes arguments"},
      {"game_ticks(3) > 0", ""},
      {"game_time > 0", ""},
      {"Reply > 0", "Reply is no name"},
      {"Reply (3) > 0", ""},
      {"fixed_param == Tick", ""},
      {"fixed_param == tick", "tick is no name"},
      {"greet == 0", ""},
      {"GVAR_OF_THE_CODE == 1", ""},
      {"NOT_A_DEFINE == 1", "NOT_A_DEFINE is no name"},
      {"not (a_b == 1)", "a_b is no name"},
      {"(1 + 2) > 0x1F", ""},
  };
  for (const Case& c : cases) {
    const std::string fault = names.CodeNameFault(c.code);
    if (*c.fault == '\0')
      EXPECT_EQ(fault, "") << c.code;
    else
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.code << ": " << fault;
  }
  // A call goes to a procedure of that name without case, unless a macro of its very spelling
  // stands in its place.
  macros.Add("BARTER", false, "the header sfall.h");
  names.UseHeaderMacros(macros);
  names.Add("node", "Barter");
  EXPECT_TRUE(names.IsProcedure("greet"));
  EXPECT_TRUE(names.IsProcedure("barter"));
  EXPECT_FALSE(names.IsProcedure("BARTER"));
  EXPECT_FALSE(names.IsProcedure("Tick"));
  // A text shows values: a local variable's macro or a timed event is none.
  EXPECT_EQ(names.ValueFault("visits"), "");
  EXPECT_NE(names.ValueFault("LVAR_told"), "");
  EXPECT_NE(names.ValueFault("Tick"), "");
  EXPECT_EQ(names.ValueFault("game_ticks"), "game_ticks is a built-in procedure of the script language that takes arguments");
}

// What a name is found to be holds only until names are added: a name that nothing defined
// becomes known when the dialogue, the template, its headers or custom code define it.
TEST(ScriptNames, FaultsFollowTheNamesAddedSince) {
  TScriptNames names;
  names.UseHeaderMacros([] {
    THeaderMacros macros;
    macros.Add("GVAR_KNOWN", false, "the header global.h");
    return macros;
  }());
  const auto known = [&names](const char* name) { return names.NameFault(name, false).empty(); };
  EXPECT_FALSE(known("Greet"));
  EXPECT_NE(names.ValueFault("Greet"), "");
  names.Add("node", "Greet");
  EXPECT_TRUE(known("Greet"));
  EXPECT_NE(names.ValueFault("Greet"), "");  // a node is no value
  EXPECT_FALSE(known("count"));
  EXPECT_NE(names.ValueFault("count"), "");
  names.AddVariable("count", false);
  EXPECT_TRUE(known("count"));
  EXPECT_EQ(names.ValueFault("count"), "");
  EXPECT_FALSE(known("OWN_MACRO"));
  names.AddCodeMacros("#define OWN_MACRO 1\r\n");
  EXPECT_TRUE(known("OWN_MACRO"));
  EXPECT_FALSE(known("tpl_proc"));
  names.AddTemplateNames("procedure tpl_proc;\r\n");
  EXPECT_TRUE(known("tpl_proc"));
  EXPECT_TRUE(known("GVAR_KNOWN"));
  names.UseHeaderMacros({});
  EXPECT_FALSE(known("GVAR_KNOWN"));
}

// Comments and strings of user code hold no names.
TEST(ScriptNames, CodeSpellingsSkipStringsAndComments) {
  EXPECT_TRUE(CodeHoldsSpelling("call Fr\xe5ga;", "Fr\xe5ga"));
  EXPECT_FALSE(CodeHoldsSpelling("/* Fr\xe5ga */ give_exp_points(1);", "Fr\xe5ga"));
  EXPECT_FALSE(CodeHoldsSpelling("x := 1; // Fr\xe5ga\r\n", "Fr\xe5ga"));
  EXPECT_FALSE(CodeHoldsSpelling("display_msg(\"Fr\xe5ga\");", "Fr\xe5ga"));
  EXPECT_TRUE(CodeHoldsSpelling("/* a */ Fr\xe5ga := 1;", "Fr\xe5ga"));
}

TEST(ScriptNames, MessagesNameTheNamesAsWritten) {
  const std::string tpl = ShippedTemplate();
  EXPECT_EQ(CheckMessage({{"node", "Re fuse"}, {"node", "Re-fuse"}}, tpl),
            "The node \"Re fuse\" (Re_fuse in the script) and the node \"Re-fuse\" (Re_fuse in the script) are "
            "one name in the script, which takes only A-Z, a-z, 0-9 and _ in names and does not tell case apart.");
  EXPECT_EQ(CheckMessage({{"node", "While"}}, tpl),
            "The node \"While\" cannot be a name in the script: while is a reserved word of the script language.");
  EXPECT_EQ(CheckMessage({{"node", "start"}}, tpl),
            "The node \"start\" cannot be a name in the script: the script template defines the procedure start "
            "itself.");
}

// The names a template defines are read as the script compiler reads them: not from comments,
// strings or placeholders, and a procedure's own variables are not the script's.
TEST(ScriptNames, TemplateNamesAreItsDeclarations) {
  const std::string tpl =
      "/* procedure incomment; #define INCOMMENT */\r\n"
      "// procedure inline_comment\r\n"
      "#define SCRIPT_REALNAME \"procedure instring\"\r\n"
      "#define SCRIPT_##SCRNUM## 7\r\n"
      "#ifndef SCRIPT_##SCRNUM##\r\n"
      "  #  define   Spaced  (1)\r\n"
      "variable top_var;\r\n"
      "import variable imported;\r\n"
      "procedure ##NODEPROCS##;\r\n"
      "PROCEDURE Upper;\r\n"
      "procedure body begin\r\n  variable inner;\r\n  if x then begin end\r\nend\r\n"
      "procedure after begin end\r\n";
  struct Case {
    const char* name;
    bool defined;
  } cases[] = {
      {"incomment", false}, {"INCOMMENT", false}, {"inline_comment", false}, {"instring", false},
      {"SCRIPT_", false},   {"SCRNUM", false},    {"NODEPROCS", false},      {"inner", false},
      {"SCRIPT_REALNAME", true}, {"Spaced", true}, {"spaced", false},     {"top_var", true},
      {"imported", true},
      {"upper", true},      {"body", true},       {"after", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckMessage({{"node", c.name}}, tpl).empty(), !c.defined) << c.name;
}

TEST(ScriptNames, AnUnreadableTemplateAddsNoNames) {
  TScriptNames names;
  names.AddTemplateFile("no/such/template.tpl");
  EXPECT_NO_THROW(names.Add("node", "start"));
}

TEST(WithScriptIdentifiers, OnlyWhenANameNeedsIt) {
  TDdfModel m;
  dialoguenode node;
  node.Name = "Node1";
  node.NPCMessage = "dude_name+mstr(200)";
  poption option;
  option.LinkTo = "Node1";
  option.Message = "201";
  node.Options.push_back(option);
  m.DdfNodes.push_back(node);
  m.DdfScriptID = "ANN";
  EXPECT_FALSE(WithScriptIdentifiers(m).has_value());

  m.DdfNodes[0].Name = "Doc\xc4";
  m.DdfNodes[0].NPCMessage = "V\xe4r+mstr(200)";
  m.DdfNodes[0].Options[0].LinkTo = "Doc\xc4";
  m.DdfScriptID = "R\xe4" "DER";
  m.DdfStartNodes = {{"(default)", "Doc\xc4"}};
  m.DdfVariables.push_back({"V\xe4r", vkLocal, vtNone, {}});
  m.DdfSkillChecks.push_back({"Ch\xf6", 1, 0, "Doc\xc4", "Node1", {}});
  m.DdfNewProcs.push_back({"P\xe5", "code\r\n"});
  m.DdfTimedEvents.push_back({"T\xd6", 1, 5, -1, {}});
  const std::optional<TDdfModel> renamed = WithScriptIdentifiers(m);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->DdfNodes[0].Name, "Doc_");
  // A local variable joined into a text is read through its macro.
  EXPECT_EQ(renamed->DdfNodes[0].NPCMessage, "local_var(LVAR_V_r)+mstr(200)");
  EXPECT_EQ(renamed->DdfNodes[0].Options[0].LinkTo, "Doc_");
  EXPECT_EQ(renamed->DdfNodes[0].Options[0].Message, "201");
  EXPECT_EQ(renamed->DdfScriptID, "R_DER");
  EXPECT_EQ(renamed->DdfStartNodes[0].TargetNode, "Doc_");
  EXPECT_EQ(renamed->DdfVariables[0].Name, "V_r");
  EXPECT_EQ(renamed->DdfSkillChecks[0].Name, "Ch_");
  EXPECT_EQ(renamed->DdfSkillChecks[0].SuccessNode, "Doc_");
  EXPECT_EQ(renamed->DdfNewProcs[0].Name, "P_");
  EXPECT_EQ(renamed->DdfTimedEvents[0].Name, "T_");
  EXPECT_EQ(m.DdfNodes[0].Name, "Doc\xc4");  // the model itself is left as it is
}

// A local variable is found wherever it stands between the "+" of a long expression, and only
// as a whole piece.
TEST(WithScriptIdentifiers, LocalVariablesAnywhereInAnExpression) {
  TDdfModel m;
  m.DdfVariables.push_back({"told", vkLocal, vtNone, {}});
  m.DdfVariables.push_back({"visits_of_the_guard", vkLocal, vtNone, {}});
  dialoguenode node;
  node.Name = "Node1";
  m.DdfNodes.push_back(node);
  for (const char* expression :
       {"mstr(200)+dude_name+mstr(201)+toldx+mstr(12345678)", "xtold+mstr(1)", "200", "mstr(200)+told1",
        "mstr(200)+visits_of_the_guard_", "1+2+3+4+5+6+7+8+9+10+11+12"}) {
    m.DdfNodes[0].NPCMessage = expression;
    EXPECT_FALSE(WithScriptIdentifiers(m).has_value()) << expression;
  }
  struct Case {
    const char* expression;
    const char* read;
  } cases[] = {
      {"told", "local_var(LVAR_told)"},
      {"told+mstr(200)", "local_var(LVAR_told)+mstr(200)"},
      {"mstr(200)+told", "mstr(200)+local_var(LVAR_told)"},
      {"mstr(2)+told+mstr(3)", "mstr(2)+local_var(LVAR_told)+mstr(3)"},
      {"mstr(200)+dude_name+mstr(201)+visits_of_the_guard+mstr(202)+told",
       "mstr(200)+dude_name+mstr(201)+local_var(LVAR_visits_of_the_guard)+mstr(202)+local_var(LVAR_told)"},
      {"mstr(1234567)+told", "mstr(1234567)+local_var(LVAR_told)"},
      {"mstr(12345678)+told", "mstr(12345678)+local_var(LVAR_told)"},
  };
  for (const Case& c : cases) {
    m.DdfNodes[0].NPCMessage = c.expression;
    const std::optional<TDdfModel> renamed = WithScriptIdentifiers(m);
    ASSERT_TRUE(renamed.has_value()) << c.expression;
    EXPECT_EQ(renamed->DdfNodes[0].NPCMessage, c.read);
  }
}

// A DDF text goes through the same check in the writer: a clash stops the run before anything
// is written; a text whose names the script takes is written with them as identifiers.
class DdfTextNames : public ::testing::Test {
 protected:
  test::TTempFolder tmp;

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Parses text (after the header) with the template; the check's message, or "".
  std::string Compile(const std::string& text, TDLGDef& g) {
    platform::WriteFileBytes("t.tpl", "procedure start;\r\n##VARIABLES####NODEHEADERS####NODEPROCS##");
    g.Scanner->SourceStream.Assign(
        "MSGOutputName = \"t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"t.tpl\" ScriptID = R\xe4"
        "DER\r\n" +
        text);
    try {
      g.Execute();
    } catch (const platform::TextError& e) {
      return e.what();
    }
    return "";
  }
};

std::string Node(const std::string& name) { return name + ": StartNum=200; begin NPC: \"a\"; end\r\n"; }

TEST_F(DdfTextNames, ClashStopsTheRunBeforeAnythingIsWritten) {
  struct Case {
    std::string text;
    const char* part;
  } cases[] = {
      {"dialogue: begin " + Node("Doc\xc4") + Node("Doc_") + "end", "node \"Doc\xc4\" (Doc_ in the script) and the node \"Doc_\""},
      {"dialogue: begin " + Node("Greet") + Node("GREET") + "end", "node \"Greet\" and the node \"GREET\""},
      {"variable while; dialogue: begin " + Node("N") + "end", "variable \"while\""},
      {"dialogue: begin " + Node("Start") + "end", "defines the procedure start"},
      {"dialogue: begin " + Node("Random") + "end", "random is a built-in procedure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    std::filesystem::remove("t.msg");
    TDLGDef g;
    const std::string message = Compile(c.text, g);
    EXPECT_NE(message.find(c.part), std::string::npos) << message;
    EXPECT_EQ(Files(), std::vector<std::string>{"t.tpl"});
  }
}

TEST_F(DdfTextNames, LettersAboveAsciiBecomeUnderscores) {
  TDLGDef g;
  ASSERT_EQ(Compile("variable V\xe4r; dialogue: begin Doc\xc4: StartNum=200; begin NPC: V\xe4r+\"a\"; "
                    "player [int=4] [reaction=good]: \"b\", goto=>Doc\xc4; end end",
                    g),
            "");
  EXPECT_TRUE(g.Successful());
  EXPECT_EQ(platform::ReadFileBytes("t.ssl"),
            "procedure start;\r\nvariable V_r;\r\nprocedure Doc_;\r\n\r\nprocedure Doc_\r\nbegin\r\n"
            "Reply(V_r+mstr(200));\r\nGOption(201,Doc_,4);\r\nend\r\n\r\n\r\n");
}

// Every name that a condition or a text of the DDF text uses must exist: with the headers read
// from the headers folder one that none defines is an error at its line; with only the shipped
// lists it is a warning, once, since a mod's own headers may define it.
TEST_F(DdfTextNames, NamesThatNothingDefinesAreErrorsAtTheirLine) {
  std::filesystem::create_directory("h");
  platform::WriteFileBytes("h/define.h", "#define GVAR_PLAYER_REPUTATION (0)\n#define dude_is_male (1)\n");
  const std::string tpl =
      "#include \"##HEADERS_PATH##/define.h\"\r\n#define LVAR_Herebefore (0)\r\nprocedure start;\r\n"
      "##VARIABLES####NODEHEADERS####NODEPROCS####TALKPROCCODE##";
  const auto run = [&](const std::string& body, const std::string& headers, std::vector<std::string>* warnings) {
    platform::WriteFileBytes("t.tpl", tpl);
    TDLGDef g;
    g.Writer.HeadersPath = headers;
    g.Writer.HeaderListFolder = "lists";
    g.Writer.Warning = [warnings](const std::string& line) {
      if (warnings) warnings->push_back(line);
    };
    g.Scanner->SourceStream.Assign(
        "MSGOutputName = \"t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"t.tpl\" ScriptID = T\r\n"
        "variable visits = 0, local Visits;\r\ndialogue: begin\r\nN: StartNum=200; begin\r\n" +
        body + "\r\nend\r\nend\r\n");
    g.Execute();
    std::vector<std::string> errors;
    for (const TCocoError& e : g.Errors)
      errors.push_back(g.ErrorMessage(e.ErrorCode, e.Data) + " @" + std::to_string(e.Line) + ":" + std::to_string(e.Col));
    return errors;
  };
  const std::string option = "Player [int=1] [reaction=GOOD] condition: ";
  struct Case {
    std::string body;
    std::vector<std::string> errors;
  } cases[] = {
      {"NPC: \"hi \" + visits + \" \" + Visits + \" there\";", {}},
      {"NPC: \"hi \" + NoSuchVar9 + \" there\";",
       {"NoSuchVar9 is no name of the dialogue or the script template, no macro of the headers and no built-in of the "
        "script language that takes no argument @5:15"}},
      {"NPC: \"t\" + game_ticks + \"\";",
       {"game_ticks is a built-in procedure of the script language that takes arguments @5:13"}},
      {"NPC: \"a\";\r\n" + option + "(global_var(GVAR_PLAYER_REPUTATION) > 1) and (dude_is_male): \"b\", Goto=>N;", {}},
      {"NPC: \"a\";\r\n" + option + "(global_var(GVAR_NO_SUCH_THING) == 1): \"b\", Goto=>N;",
       {"GVAR_NO_SUCH_THING is no name of the dialogue or the script template, no macro of the headers and no built-in "
        "of the script language @6:56"}},
      {"NPC: \"a\";\r\n" + option + "(strlen(\"abc\") > 0): \"b\", Goto=>N;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(run(c.body, "h", nullptr), c.errors);
    // Without the headers, from the shipped lists: a warning, and the script is written.
    std::filesystem::create_directory("lists");
    platform::WriteFileBytes("lists/header-macros.txt", "GVAR_PLAYER_REPUTATION\ndude_is_male\n");
    platform::WriteFileBytes("lists/header-function-macros.txt", "Reply\n");
    std::vector<std::string> warnings;
    EXPECT_EQ(run(c.body, "", &warnings), std::vector<std::string>{});
    EXPECT_EQ(warnings.size(), c.errors.empty() ? 0u : 1u);
  }
}

// After syntax errors the names are what the recovery left: the run fails on those errors alone
// and, as any text with errors, writes no output.
TEST_F(DdfTextNames, NotCheckedAfterSyntaxErrors) {
  TDLGDef g;
  EXPECT_EQ(Compile("dialogue: begin " + Node("A") + Node("A") + "x : end", g), "");
  EXPECT_FALSE(g.Successful());
  EXPECT_FALSE(platform::FileExists("t.ssl"));
}

}  // namespace
}  // namespace ddf
