#include "ddf/HeaderMacros.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/testsupport.h"

namespace ddf {
namespace {

namespace fs = std::filesystem;

// What a header's text defines, as the preprocessor reads it.
TEST(HeaderMacros, DefinitionsAsThePreprocessorReadsThem) {
  THeaderMacros macros;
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
      EXPECT_EQ(macro->Source, "the header t.h");
    }
  }
  EXPECT_EQ(IncludedFiles("#include \"a.h\"\r\n  # include <b/c.h>\r\n/* #include \"d.h\" */\r\n#include e.h\r\n"),
            (std::vector<std::string>{"a.h", "b/c.h"}));
}

class HeaderFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "header_macros_test_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* dir : {"headers/sub", "lists", "empty"}) fs::create_directories(Path(dir));
    // define.h includes a header beside it, which includes one that only the headers folder
    // has, one that is nowhere, and define.h again.
    Write("headers/define.h", "#define FROM_DEFINE 1\r\n#include \"sub/more.h\"\r\n");
    Write("headers/sub/more.h", "#define FROM_MORE(x) x\r\n#include \"top.h\"\r\n#include \"nowhere.h\"\r\n");
    Write("headers/top.h", "#define FROM_TOP 3\r\n#include \"define.h\"\r\n");
    Write("lists/header-macros.txt", "LISTED\r\nBARTER\r\n");
    Write("lists/header-function-macros.txt", "Reply\r\n");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Path(const std::string& name) const { return (fs::path(root_) / name).string(); }
  void Write(const std::string& name, const std::string& text) { platform::WriteFileBytes(Path(name), text); }

  std::string root_;
};

TEST_F(HeaderFolderTest, HeadersAreReadWithTheirIncludesElseTheLists) {
  const std::string tpl = "#include \"##HEADERS_PATH##/define.h\"\r\n";
  THeaderMacros read = ReadHeaderMacros(tpl, Path("headers"), Path("lists"));
  EXPECT_EQ(read.Missing, "");
  EXPECT_EQ(read.Count(), 3u);
  ASSERT_NE(read.Find("FROM_MORE"), nullptr);
  EXPECT_TRUE(read.Find("FROM_MORE")->FunctionLike);
  const std::string source = read.Find("FROM_MORE")->Source;
  EXPECT_EQ(source.rfind("the header " + Path("headers"), 0), 0u) << source;
  EXPECT_EQ(source.substr(source.size() - 10), "sub/more.h") << source;
  EXPECT_NE(read.Find("FROM_TOP"), nullptr);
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
    EXPECT_EQ(m.Count(), c.fromLists ? 3u : 0u);
    if (!c.fromLists) continue;
    ASSERT_NE(m.Find("BARTER"), nullptr);
    EXPECT_FALSE(m.Find("BARTER")->FunctionLike);
    EXPECT_EQ(m.Find("BARTER")->Source, "the game's headers (header-macros.txt)");
    ASSERT_NE(m.Find("Reply"), nullptr);
    EXPECT_TRUE(m.Find("Reply")->FunctionLike);
    EXPECT_EQ(m.Find("reply"), nullptr);
  }

  // Neither source: a warning says why.
  const THeaderMacros none = ReadHeaderMacros(tpl, "", Path("empty"));
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_NE(none.Missing.find("Warning: names are not checked against the macros of the game's headers: no "
                              "HeadersPath is set, and "),
            std::string::npos)
      << none.Missing;
  EXPECT_NE(none.Missing.find("header-macros.txt"), std::string::npos) << none.Missing;
}

}  // namespace
}  // namespace ddf
