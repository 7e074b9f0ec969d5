#include "ddf/HeaderMacros.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testsupport.h"

namespace ddf {
namespace {

namespace fs = std::filesystem;

// What a header's text defines, as the preprocessor reads it.
TEST(HeaderMacros, DefinitionsAsThePreprocessorReadsThem) {
  THeaderMacros macros;
  // CR LF and lone LF line ends are mixed on purpose. "MidLine" follows code on its line, so its
  // "#define" is no directive. GUARD_H shows that a guard macro is kept like any other.
  macros.AddDefinitions(
      "#define OBJ 1\r\n"
      "#define FUNC(x) (x)\r\n"
      "#define PAREN (x)\r\n"            // a blank before "(": the body, not a parameter list
      "  #  define  Spaced\t2\n"
      "#define Joined \\\r\n  (3)\r\n#define AfterJoin 4\r\n"
      "/* #define InBlock\r\n#define InBlockToo */\r\n"
      "// #define InLine\r\n"
      "x = \"#define InString\"; #define MidLine 5\r\n"
      "#define lower_case 6\r\n"
      "#ifndef GUARD_H\r\n#define GUARD_H\r\n#endif\r\n"
      "#define /* comment */ AfterComment 7\r\n",
      "the header t.h");
  // defined says whether Find returns a macro; functionLike is only checked when it does.
  struct Case {
    const char* name;
    bool defined;
    bool functionLike;
  } cases[] = {
      {"OBJ", true, false},        {"FUNC", true, true},         {"PAREN", true, false},
      {"Spaced", true, false},     {"Joined", true, false},      {"AfterJoin", true, false},
      {"InBlock", false, false},   {"InBlockToo", false, false}, {"InLine", false, false},
      {"InString", false, false},  {"MidLine", false, false},    {"lower_case", true, false},
      {"LOWER_CASE", false, false}, {"obj", false, false},       {"GUARD_H", true, false},
      {"AfterComment", true, false},
  };
  for (const Case& c : cases) {
    const THeaderMacros::TMacro* macro = macros.Find(c.name);
    EXPECT_EQ(macro != nullptr, c.defined) << c.name;
    if (macro) {
      EXPECT_EQ(macro->FunctionLike, c.functionLike) << c.name;
      // Every macro carries the source string that was handed to AddDefinitions, unchanged.
      EXPECT_EQ(macro->Source, "the header t.h");
    }
  }
  // Only quoted or bracketed names count: "#include e.h" yields nothing, and the include inside
  // the block comment is skipped, so two names remain.
  EXPECT_EQ(IncludedFiles("#include \"a.h\"\r\n  # include <b/c.h>\r\n/* #include \"d.h\" */\r\n#include e.h\r\n"),
            (std::vector<std::string>{"a.h", "b/c.h"}));
}

// One construct of the preprocessor a case; what each case expects is what GNU cpp -dM prints for
// its text.
TEST(HeaderMacros, ConditionsAndLinesAsThePreprocessorReadsThem) {
  // kAbsent stands for Find returning nullptr, so a single comparison checks both presence and
  // kind.
  enum Kind { kAbsent, kObject, kFunction };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<const char*, Kind>> names;
  } cases[] = {
      {"#if 0 hides what it holds",
       "#if 0\n#define IN_IF0 1\n#endif\n#define AFTER 2\n",
       {{"IN_IF0", kAbsent}, {"AFTER", kObject}}},
      {"#if 1 takes its block, not the #else",
       "#if 1\n#define TAKEN\n#else\n#define ELSE_BRANCH\n#endif\n",
       {{"TAKEN", kObject}, {"ELSE_BRANCH", kAbsent}}},
      {"an #ifdef not taken, as caught_pickpocket in define.h",
       "#ifdef NPC_REACTION_TYPE\n#define caught_pickpocket if (1) then\n#endif\n",
       {{"caught_pickpocket", kAbsent}}},
      {"#ifndef tests what was defined before",
       "#ifndef GUARD_H\n#define GUARD_H\n#define FIRST\n#endif\n#ifndef GUARD_H\n#define SECOND\n"
       "#endif\n",
       {{"GUARD_H", kObject}, {"FIRST", kObject}, {"SECOND", kAbsent}}},
      {"#elif takes the first true branch only",
       "#define V 2\n#if V == 1\n#define ONE\n#elif V == 2\n#define TWO\n#elif V == 2\n"
       "#define TWO_AGAIN\n#else\n#define OTHER\n#endif\n",
       {{"ONE", kAbsent}, {"TWO", kObject}, {"TWO_AGAIN", kAbsent}, {"OTHER", kAbsent}}},
      {"blocks inside a block not taken stay hidden",
       "#if 0\n#if 1\n#define INNER\n#else\n#define INNER_ELSE\n#endif\n#define OUTER\n#endif\n",
       {{"INNER", kAbsent}, {"INNER_ELSE", kAbsent}, {"OUTER", kAbsent}}},
      {"defined in both forms",
       "#define X\n#if defined(X) && defined X && !defined(Y) && !defined Y\n#define BOTH_FORMS\n"
       "#endif\n",
       {{"BOTH_FORMS", kObject}}},
      {"an unknown name counts 0",
       "#if UNKNOWN == 0 && !UNKNOWN\n#define UNKNOWN_IS_0\n#endif\n#if UNKNOWN\n"
       "#define UNKNOWN_IS_TRUE\n#endif\n",
       {{"UNKNOWN_IS_0", kObject}, {"UNKNOWN_IS_TRUE", kAbsent}}},
      {"integer arithmetic as in C",
       "#if 3 + 4 * 2 == 11 && -1 < 0 && -1 > 0u && 0x10 == 16 && 010 == 8 && 'A' == 65 && 1 << 4 == 16"
       " && 7 / 2 == 3 && 7 % 4 == 3 && (1 ? 2 : 0) == 2 && ~0 == -1 && (2 | 1) == 3 && (6 & 3) == 2"
       " && (6 ^ 3) == 5 && 10L == 10ull\n"
       "#define ARITHMETIC\n#endif\n",
       {{"ARITHMETIC", kObject}}},
      {"a branch not taken is not computed",
       "#if 0 && 1 / 0\n#define DIV_AND\n#endif\n#if 1 || 1 / 0\n#define DIV_OR\n#endif\n"
       "#if 1 ? 1 : 1 / 0\n#define DIV_COND\n#endif\n",
       {{"DIV_AND", kAbsent}, {"DIV_OR", kObject}, {"DIV_COND", kObject}}},
      {"macros are replaced in #if, also function-like ones",
       "#define LOCK_BONUS (-10)\n#if LOCK_BONUS == (-10)\n#define OBJECT_MACRO\n#endif\n"
       "#define TWICE(x) ((x) * 2)\n#if TWICE(3) == 6\n#define FUNCTION_MACRO\n#endif\n"
       "#define CAT(a, b) a##b\n#define AB 5\n#if CAT(A, B) == 5\n#define PASTED\n#endif\n",
       {{"OBJECT_MACRO", kObject}, {"FUNCTION_MACRO", kObject}, {"PASTED", kObject}}},
      {"a macro that names itself is replaced once",
       "#define SELF SELF + 1\n#if SELF == 1\n#define SELF_ONCE\n#endif\n",
       {{"SELF_ONCE", kObject}}},
      {"a faulty #if is not taken, its #else is",
       "#if NOT_A_MACRO(3)\n#define FAULTY\n#else\n#define FAULTY_ELSE\n#endif\n#if\n"
       "#define EMPTY_IF\n#endif\n#ifdef\n#define EMPTY_IFDEF\n#endif\n",
       {{"FAULTY", kAbsent}, {"FAULTY_ELSE", kObject}, {"EMPTY_IF", kAbsent}, {"EMPTY_IFDEF", kAbsent}}},
      {"#undef, and a name defined again in the other kind",
       "#define GONE 1\n#undef GONE\n#define KIND 1\n#undef KIND\n#define KIND(x) x\n",
       {{"GONE", kAbsent}, {"KIND", kFunction}}},
      {"a continued #define line",
       "#define JOINED \\\n  (1)\n#define AFTER_JOINED\n",
       {{"JOINED", kObject}, {"AFTER_JOINED", kObject}}},
      {"a // comment continued onto the next line",
       "// a note \\\n#define IN_COMMENT\n#define AFTER_COMMENT\n#define WITH_COMMENT 1 // and \\\n"
       "#define IN_DIRECTIVE_COMMENT\n",
       {{"IN_COMMENT", kAbsent},
        {"AFTER_COMMENT", kObject},
        {"WITH_COMMENT", kObject},
        {"IN_DIRECTIVE_COMMENT", kAbsent}}},
      {"blanks between the backslash and the line end",
       "#define SPACED_JOIN 1 \\  \n#define IN_SPACED_JOIN\n",
       {{"SPACED_JOIN", kObject}, {"IN_SPACED_JOIN", kAbsent}}},
      {"block comments",
       "/* #define IN_BLOCK */\n/* one\n   two */ #define AFTER_BLOCK_AT_LINE_START\nx /* one\n"
       "   two */ #define AFTER_TEXT\n#define BODY_COMMENT 1 /* one\n   two */ #define IN_BODY\n",
       {{"IN_BLOCK", kAbsent},
        {"AFTER_BLOCK_AT_LINE_START", kObject},
        {"AFTER_TEXT", kAbsent},
        {"BODY_COMMENT", kObject},
        {"IN_BODY", kAbsent}}},
      {"quotes keep comments out",
       "x = \"/*\";\n#define AFTER_STRING\ny = don't /*\n#define AFTER_APOSTROPHE\n",
       {{"AFTER_STRING", kObject}, {"AFTER_APOSTROPHE", kObject}}},
      {"a byte-order mark before the first line",
       "\xEF\xBB\xBF" "#define AFTER_BOM 1\n",
       {{"AFTER_BOM", kObject}}},
      {"CR LF and lone CR line ends",
       "#define CR_LINE 1\r#define CRLF_LINE 2\r\n#define LF_LINE 3\n",
       {{"CR_LINE", kObject}, {"CRLF_LINE", kObject}, {"LF_LINE", kObject}}},
      {"function-like only with ( right after the name",
       "#define FUNC(x) (x)\n#define PAREN_BODY (x)\n#define COMMENT_BEFORE_PAREN/**/(x)\n"
       "#define VARIADIC(...) __VA_ARGS__\n",
       {{"FUNC", kFunction}, {"PAREN_BODY", kObject}, {"COMMENT_BEFORE_PAREN", kObject}, {"VARIADIC", kFunction}}},
      {"a division by zero goes on with the left operand, as GNU cpp does",
       "#if 1 / 0\n#define DIV_ZERO\n#endif\n",
       {{"DIV_ZERO", kObject}}},
      {"an #if left open ends with its file",
       "#if 1\n#define IN_OPEN_IF\n",
       {{"IN_OPEN_IF", kObject}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh set for each case, so no case's definitions or conditions reach the next.
    THeaderMacros macros;
    macros.AddDefinitions(c.text, "the header t.h");
    for (const auto& [name, kind] : c.names) {
      const THeaderMacros::TMacro* macro = macros.Find(name);
      EXPECT_EQ(macro == nullptr ? kAbsent : macro->FunctionLike ? kFunction : kObject, kind) << name;
    }
  }
}

// A set handed on shares its table; one that is then added to does not change the other.
TEST(HeaderMacros, CopiesShareUntilOneIsAddedTo) {
  THeaderMacros first;
  first.Add("Shared", false, "the header a.h");
  // The copy shares first's table. The two Adds that follow check both directions: the copy adding
  // after sharing, and the original adding afterwards.
  THeaderMacros second = first;
  second.Add("OnlySecond", true, "the header b.h");
  first.Add("OnlyFirst", false, "the header a.h");
  // Names come sorted by bytes: "OnlyFirst" before "Shared", since 'O' (79) is below 'S' (83).
  EXPECT_EQ(first.Names(false), (std::vector<std::string>{"OnlyFirst", "Shared"}));
  EXPECT_EQ(first.Names(true), std::vector<std::string>{});
  EXPECT_EQ(second.Names(false), std::vector<std::string>{"Shared"});
  EXPECT_EQ(second.Names(true), std::vector<std::string>{"OnlySecond"});
  ASSERT_NE(second.Find("Shared"), nullptr);
  EXPECT_EQ(second.Find("Shared")->Source, "the header a.h");
  // Many names: the table grows and keeps every one.
  THeaderMacros many;
  // Odd i are function-like, so the kind stored for each name is checked as well as its presence.
  for (int i = 0; i < 5000; ++i) many.Add("NAME_" + std::to_string(i), i % 2 == 1, "the header m.h");
  EXPECT_EQ(many.Count(), 5000u);
  // Every 499th name, i = 0, 499, …, 4990: eleven samples spread over the whole table.
  for (int i = 0; i < 5000; i += 499) {
    ASSERT_NE(many.Find("NAME_" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(many.Find("NAME_" + std::to_string(i))->FunctionLike, i % 2 == 1);
  }
  // NAME_5000 lies one past the last name added, so it must not be found.
  EXPECT_EQ(many.Find("NAME_5000"), nullptr);
}

class HeaderFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // root_ is taken from the pattern's buffer after MakeTempFolder is given it; TearDown removes
    // that folder with everything in it.
    std::string pattern = (fs::temp_directory_path() / "header_macros_test_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    root_ = pattern;
    // "empty" is a folder that exists but holds neither headers nor lists.
    for (const char* dir : {"headers/sub", "lists", "empty"}) fs::create_directories(Path(dir));
    // define.h includes a header beside it, which includes one that only the headers folder
    // has, one that is nowhere, and define.h again.
    Write("headers/define.h", "#define FROM_DEFINE 1\r\n#include \"sub/more.h\"\r\n");
    // "top.h" is not beside sub/more.h, so it is found only through the headers folder.
    // "nowhere.h" exists nowhere and is skipped. top.h then includes define.h again, closing a
    // cycle.
    Write("headers/sub/more.h", "#define FROM_MORE(x) x\r\n#include \"top.h\"\r\n#include \"nowhere.h\"\r\n");
    Write("headers/top.h", "#define FROM_TOP 3\r\n#include \"define.h\"\r\n");
    // BARTER and Reply are the object-like and function-like examples of the header's notes; the
    // lists use CR LF line ends.
    Write("lists/header-macros.txt", "LISTED\r\nBARTER\r\n");
    Write("lists/header-function-macros.txt", "Reply\r\n");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Path(const std::string& name) const { return (fs::path(root_) / name).string(); }
  void Write(const std::string& name, const std::string& text) { platform::WriteFileBytes(Path(name), text); }

  std::string root_;
};

TEST_F(HeaderFolderTest, HeadersAreReadWithTheirIncludesElseTheLists) {
  // "##HEADERS_PATH##" is replaced by the headersPath argument of each ReadHeaderMacros call.
  const std::string tpl = "#include \"##HEADERS_PATH##/define.h\"\r\n";
  THeaderMacros read = ReadHeaderMacros(tpl, Path("headers"), Path("lists"));
  EXPECT_EQ(read.Missing, "");
  // Three names: FROM_DEFINE, FROM_MORE and FROM_TOP. The cycle back to define.h and the missing
  // nowhere.h add none.
  EXPECT_EQ(read.Count(), 3u);
  ASSERT_NE(read.Find("FROM_MORE"), nullptr);
  EXPECT_TRUE(read.Find("FROM_MORE")->FunctionLike);
  const std::string source = read.Find("FROM_MORE")->Source;
  // rfind with position 0 is a prefix test: the source names the header by a path under the
  // headers folder.
  EXPECT_EQ(source.rfind("the header " + Path("headers"), 0), 0u) << source;
  // The last ten characters are exactly "sub/more.h", so the source names the included header, not
  // define.h.
  EXPECT_EQ(source.substr(source.size() - 10), "sub/more.h") << source;
  EXPECT_NE(read.Find("FROM_TOP"), nullptr);
  // When the headers are read, the lists are not merged in.
  EXPECT_EQ(read.Find("LISTED"), nullptr);  // the headers folder is the better source

  struct Case {
    const char* name;
    std::string templateText, headersPath;
    bool fromLists;
  } cases[] = {
      {"no headers folder", tpl, "", true},
      {"a headers folder that does not exist", tpl, Path("nowhere"), true},
      {"a headers folder without the template's header", tpl, Path("empty"), true},
      {"a template that includes nothing", "procedure start;\r\n", Path("headers"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const THeaderMacros m = ReadHeaderMacros(c.templateText, c.headersPath, Path("lists"));
    EXPECT_EQ(m.Missing, "");
    // Three from the lists: two object-like names in header-macros.txt and one function-like in
    // header-function-macros.txt.
    EXPECT_EQ(m.Count(), c.fromLists ? 3u : 0u);
    if (!c.fromLists) continue;
    ASSERT_NE(m.Find("BARTER"), nullptr);
    EXPECT_FALSE(m.Find("BARTER")->FunctionLike);
    EXPECT_EQ(m.Find("BARTER")->Source, "the game's headers (header-macros.txt)");
    ASSERT_NE(m.Find("Reply"), nullptr);
    EXPECT_TRUE(m.Find("Reply")->FunctionLike);
    // The list name is "Reply"; its lower-case spelling is no match, since case counts.
    EXPECT_EQ(m.Find("reply"), nullptr);
  }

  // Neither source: a warning says why.
  const THeaderMacros none = ReadHeaderMacros(tpl, "", Path("empty"));
  // Here no headers folder is given and the "empty" folder holds no list files, so neither source
  // exists.
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_NE(none.Missing.find("Warning: names are not checked against the macros of the game's headers: no "
                              "HeadersPath is set, and "),
            std::string::npos)
      << none.Missing;
  // The warning names the missing list file so that it can be found.
  EXPECT_NE(none.Missing.find("header-macros.txt"), std::string::npos) << none.Missing;
}

// A header is one file however it is spelled: a header of 40 KB that includes itself inside its
// guard, as "./big.h" and as "../headers/big.h", is read once and entered once, within bounds that
// a second reading of it would pass.
TEST_F(HeaderFolderTest, EachFileIsReadOnceWhateverItsSpelling) {
  // The guard wraps the whole file, including its self-includes, so a second entry finds BIG_H
  // defined and skips everything.
  std::string big = "#ifndef BIG_H\r\n#define BIG_H\r\n#include \"./big.h\"\r\n";
  for (int i = 0; big.size() < 40000; ++i) big += "#define BIG_" + std::to_string(i) + " (" + std::to_string(i) + ")\r\n";
  // "../headers/big.h" and "sub/../big.h" name the same file as "./big.h" through other paths.
  big += "#include \"../headers/big.h\"\r\n#include \"sub/../big.h\"\r\n#endif\r\n";
  Write("headers/big.h", big);
  const std::string tpl = "#include \"##HEADERS_PATH##/big.h\"\r\n#include \"##HEADERS_PATH##/./big.h\"\r\n";
  THeaderBounds bounds;
  // One file and one entry are allowed. Bytes is 1.5 times the header's size, roughly 60000 for
  // 40000, so a second reading (80000 in all) would pass it.
  bounds.Files = 1;
  bounds.Bytes = big.size() + big.size() / 2;
  bounds.Inclusions = 1;
  const THeaderMacros macros = ReadHeaderMacros(tpl, Path("headers"), Path("lists"), bounds);
  EXPECT_EQ(macros.Missing, "");
  EXPECT_NE(macros.Find("BIG_H"), nullptr);
  EXPECT_NE(macros.Find("BIG_0"), nullptr);
}

// Without a guard a header is read through again where it is included again, as the
// preprocessor does (only a cycle is cut); "#pragma once" and "#import" enter it once.
TEST_F(HeaderFolderTest, HeadersWithoutGuardsAreEnteredAgain) {
  // twice.h has no guard. On its second entry TWICE_SEEN is defined, so TWICE_AGAIN appears only
  // if it is read through again.
  Write("headers/twice.h", "#ifdef TWICE_SEEN\r\n#define TWICE_AGAIN\r\n#endif\r\n#define TWICE_SEEN\r\n");
  Write("headers/once.h", "#pragma once\r\n#ifdef ONCE_SEEN\r\n#define ONCE_AGAIN\r\n#endif\r\n#define ONCE_SEEN\r\n");
  Write("headers/imported.h", "#ifdef IMPORTED_SEEN\r\n#define IMPORTED_AGAIN\r\n#endif\r\n#define IMPORTED_SEEN\r\n");
  Write("headers/all.h",
        "#include \"twice.h\"\r\n#include \"./twice.h\"\r\n#include \"once.h\"\r\n#include \"once.h\"\r\n"
        "#import \"imported.h\"\r\n#include \"imported.h\"\r\n");
  // The lists folder is empty because every header is found, so the lists are never needed.
  const THeaderMacros m = ReadHeaderMacros("#include \"##HEADERS_PATH##/all.h\"\r\n", Path("headers"), "");
  EXPECT_NE(m.Find("TWICE_AGAIN"), nullptr);
  EXPECT_NE(m.Find("ONCE_SEEN"), nullptr);
  EXPECT_EQ(m.Find("ONCE_AGAIN"), nullptr);
  EXPECT_NE(m.Find("IMPORTED_SEEN"), nullptr);
  // A file first brought in by #import is not entered again by a later #include.
  EXPECT_EQ(m.Find("IMPORTED_AGAIN"), nullptr);
}

// "x.h" is looked for beside the including header first, <x.h> only in the headers folder; the
// template's own definitions count for the headers' conditions but are no header macros, and an
// include in a block that is not taken is not read.
TEST_F(HeaderFolderTest, IncludesAndConditionsAsThePreprocessorReadsThem) {
  Write("headers/sub/c.h", "#define BESIDE\r\n");
  Write("headers/c.h", "#define IN_FOLDER\r\n");
  // "c.h" must resolve to sub/c.h beside this header, and <c.h> to headers/c.h.
  Write("headers/sub/a.h",
        "#include \"c.h\"\r\n#include <c.h>\r\n"
        "#ifdef FROM_TEMPLATE\r\n#define SAW_TEMPLATE\r\n#endif\r\n"
        "#if HEADER_VERSION >= 2\r\n#define VERSION_2\r\n#endif\r\n");
  const std::string tpl =
      "#define FROM_TEMPLATE\r\n#define HEADER_VERSION 2\r\n#include \"##HEADERS_PATH##/sub/a.h\"\r\n"
      "#if 0\r\n#include \"##HEADERS_PATH##/nowhere.h\"\r\n#endif\r\n";
  const THeaderMacros m = ReadHeaderMacros(tpl, Path("headers"), Path("lists"));
  EXPECT_EQ(m.Missing, "");
  // FROM_TEMPLATE and HEADER_VERSION are absent: the template's own macros steer the conditions
  // but are not header macros.
  EXPECT_EQ(m.Names(false), (std::vector<std::string>{"BESIDE", "IN_FOLDER", "SAW_TEMPLATE", "VERSION_2"}));
}

// Past a bound the reading stops with an error that says which bound and where.
TEST_F(HeaderFolderTest, PastABoundIsAClearError) {
  // one.h includes two.h, which includes three.h: three files, three deep. one.h's 31 bytes and
  // two.h's 33 make 64, past a bound of 40.
  Write("headers/one.h", "#define ONE\r\n#include \"two.h\"\r\n");
  Write("headers/two.h", "#define TWO\r\n#include \"three.h\"\r\n");
  Write("headers/three.h", "#define THREE\r\n");
  // three.h has no guard, so many.h gives four entries: many.h itself and three of three.h. That
  // is past an Inclusions bound of 3.
  Write("headers/many.h", "#include \"three.h\"\r\n#include \"three.h\"\r\n#include \"three.h\"\r\n");
  // A pointer to member picks the one bound to lower; the others keep their defaults.
  const auto bounded = [](size_t THeaderBounds::*bound, size_t value) {
    THeaderBounds b;
    b.*bound = value;
    return b;
  };
  struct Case {
    const char* what;
    const char* header;
    THeaderBounds bounds;
    const char* message;  // "" when it passes
  } cases[] = {
      {"within every bound", "one.h", THeaderBounds{}, ""},
      {"files", "one.h", bounded(&THeaderBounds::Files, 2), "they are more than 2 files (at the header "},
      {"bytes", "one.h", bounded(&THeaderBounds::Bytes, 40),
       "their text is more than 40 bytes together (at the header "},
      {"depth", "one.h", bounded(&THeaderBounds::Depth, 2), "they include each other more than 2 deep"},
      {"inclusions", "many.h", bounded(&THeaderBounds::Inclusions, 3), "headers are entered more than 3 times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tpl = std::string("#include \"##HEADERS_PATH##/") + c.header + "\"\r\n";
    std::string message;
    // message stays empty unless a platform::FileError is thrown.
    try {
      ReadHeaderMacros(tpl, Path("headers"), Path("lists"), c.bounds);
    } catch (const platform::FileError& e) {
      message = e.what();
    }
    if (std::string(c.message).empty()) {
      EXPECT_EQ(message, "");
      continue;
    }
    // Every bound error starts with the same sentence, followed by the part that names the bound.
    EXPECT_EQ(message.rfind("Cannot read the headers that the script template includes: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// While a run lives, the headers and the lists are read once for each template, however often
// the set is asked for; after it, a reading sees the files as they are.
TEST_F(HeaderFolderTest, ARunReadsEachSetOnce) {
  const std::string tpl = "#include \"##HEADERS_PATH##/define.h\"\r\n";
  {
    // While run lives, a second call with the same template, folder and lists returns the stored
    // set.
    const THeaderMacroRun run;
    EXPECT_NE(ReadHeaderMacros(tpl, Path("headers"), Path("lists")).Find("FROM_DEFINE"), nullptr);
    // define.h is rewritten, yet the next call still sees FROM_DEFINE, which shows the set was not
    // read again.
    Write("headers/define.h", "#define CHANGED 1\r\n");
    EXPECT_NE(ReadHeaderMacros(tpl, Path("headers"), Path("lists")).Find("FROM_DEFINE"), nullptr);
    // An empty headersPath is a different key, so it is read once, from the lists. That gives two
    // readings in all.
    EXPECT_NE(ReadHeaderMacros(tpl, "", Path("lists")).Find("LISTED"), nullptr);
    EXPECT_NE(ReadHeaderMacros(tpl, "", Path("lists")).Find("LISTED"), nullptr);
    EXPECT_EQ(run.Readings(), 2u);
  }
  // After the run ends, a call reads the files anew and sees the rewritten define.h.
  const THeaderMacros now = ReadHeaderMacros(tpl, Path("headers"), Path("lists"));
  EXPECT_EQ(now.Find("FROM_DEFINE"), nullptr);
  EXPECT_NE(now.Find("CHANGED"), nullptr);
}

// A list holds one name a line, with any line end and blanks around it.
TEST_F(HeaderFolderTest, ListsAreNamesALine) {
  // The test covers leading and trailing blanks, an empty line, every line end, and a last line
  // with no line end.
  Write("lists/odd.txt", "  SPACED \r\n\r\nCRLF\r\nLF\nCR\rLAST");
  THeaderMacros m;
  m.AddList(Path("lists/odd.txt"), false);
  // The empty line adds no name; the rest come sorted by bytes, so "CR" comes before "CRLF".
  EXPECT_EQ(m.Names(false), (std::vector<std::string>{"CR", "CRLF", "LAST", "LF", "SPACED"}));
  // The source names the list by its file name alone, not its folder.
  EXPECT_EQ(m.Find("SPACED")->Source, "the game's headers (odd.txt)");
  EXPECT_THROW(m.AddList(Path("lists/none.txt"), false), platform::FileError);
}

}  // namespace
}  // namespace ddf
