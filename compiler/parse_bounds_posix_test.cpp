// Broken texts of generated size, run through the built program: each ends with exit code 1 and a
// clear error, and the program's peak memory, its console output and its listing stay within
// fixed bounds, however many errors the text holds and however long its lines are. The peak
// memory is the system's account of that one run (POSIX alone keeps one).
#include <gtest/gtest.h>

#include <functional>

#include "compiler/hostile_process.h"

namespace compiler {
namespace {

using namespace process_test;

constexpr long kMaxPeakBytes = 100L << 20;
constexpr size_t kMaxConsoleBytes = 10 << 20;
constexpr size_t kMaxListingBytes = 10 << 20;
// Under the address sanitizer freed memory waits in its quarantine (up to 256 MB), so the peak of
// such a build says nothing about what the program itself holds; the output bounds still apply.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kPeakIsTheProgramsOwn = false;
#else
constexpr bool kPeakIsTheProgramsOwn = true;
#endif

// n copies of item, "#" in each replaced by its number, joined by separator.
std::string Items(const std::string& item, int n, const std::string& separator) {
  std::string text;
  const size_t hash = item.find('#');
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += separator;
    text += hash == std::string::npos ? item : item.substr(0, hash) + std::to_string(i) + item.substr(hash + 1);
  }
  return text;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

struct TBoundCase {
  const char* name;
  std::string input;                  // the file name in the working folder
  std::function<std::string()> text;  // its bytes
  // Parts of the console output and how often each stands there.
  std::vector<std::pair<std::string, size_t>> parts;
};

const std::string kZorHeader =
    "NPCNAME \"N\" LOCATION \"L\" DESCRIPTION \"D\" UNKNOWN_DESC \"U\" KNOWN_DESC \"K\" DETAILED_DESC \"X\"\r\n";
const std::string kStop = "too many errors (more than 100): compile stopped at line ";

const std::vector<TBoundCase>& Cases() {
  static const std::vector<TBoundCase> cases = {
      // 60 KB; 257 texts fit, the table is reported full once.
      {"FloatNodeOfTwentyThousandTextsOnOneLine", "float.zor",
       [] { return kZorHeader + "FLOATNODE \"Chat\" NOTES \"\" { " + Items("\"\"", 20000, ",") + " }\r\n"; },
       {{"too many texts in float node Chat (limit 257) at line 2 column ", 1}, {"too many errors", 0}}},
      // 4.2 MB; 513 nodes fit, the rest are read without being kept.
      {"HundredThousandMinimalNodes", "nodes.zor",
       [] { return Items("NODE \"n#\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } }", 100000, "\r\n") + "\r\n"; },
       {{"too many nodes (limit 513) at line 514 column 2", 1}}},
      // Every value an error of its own: the compile stops after the first 100.
      {"ZorVariablesLineOfTwentyThousandIntegersPast32Bits", "vars.zor",
       [] { return "VARS { " + Items("VAR v# = 4294967296;", 20000, " ") + " }\r\n" + kZorHeader; },
       {{"integer value outside 32 bits: 4294967296 at line 1 column ", 100}, {kStop + "1 column ", 1}}},
      // 143 KB.
      {"DdfVariableLineOfTenThousandIntegersPast32Bits", "hello.ddf",
       [] { return kHelloHeader + "VARIABLE " + Items("v# = 4294967296", 10000, ", ") + ";\r\n" + kHelloBody; },
       {{"integer value out of range at line 5 column ", 100}, {kStop + "5 column ", 1},
        {"Compile completed with 100 errors", 1}}},
  };
  return cases;
}

TEST_F(HostileTest, ErrorReportsStayWithinBoundsOnLongBrokenTexts) {
  ConfigureZor();
  for (const TBoundCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Work());
    fs::create_directories(Work());
    CopyFixture("hello.tpl");
    WriteWork(c.input, c.text());
    const TResult r = Run({c.input});
    const std::string console = r.out + r.err;
    EXPECT_EQ(r.code, 1) << console.substr(0, 4000);
    for (const auto& [part, times] : c.parts) EXPECT_EQ(Occurrences(console, part), times) << part;
    if (kPeakIsTheProgramsOwn) {
      EXPECT_LT(r.peakBytes, kMaxPeakBytes);
    }
    EXPECT_LT(console.size(), kMaxConsoleBytes);
    // A DDF text leaves its listing; a dialogue that was not read leaves no DDF text to list.
    const fs::path input(c.input);
    const std::string listing = Work(fs::path(input).replace_extension(".lst").string());
    ASSERT_EQ(FileExists(listing), input.extension() == ".ddf");
    if (FileExists(listing)) {
      EXPECT_LT(ReadFileBytes(listing).size(), kMaxListingBytes);
    }
  }
}

}  // namespace
}  // namespace compiler
