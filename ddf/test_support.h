#pragma once
// Helpers of the ddf tests: a fresh temporary folder that is the current folder while it lives
// (the writer uses fixed temporary file names in the current folder), fixture access, the stored
// errors of a run in short form, and a fixed clock for golden outputs. The export plug-in's
// older dialect uses them too.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ddf/CocoBase.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/testsupport.h"

namespace ddf::test {

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ddf_test_XXXXXX").string();
    if (!platform::testing::MakeTempFolder(pattern.data()))
      throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    if (ec) return;
    std::filesystem::remove_all(path_, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

inline std::string FixturePath(const std::string& name) {
  return std::string(ZOR_SOURCE_DIR) + "/ddf/testdata/" + name;
}

inline std::string ReadFixture(const std::string& name) {
  return platform::ReadFileBytes(FixturePath(name));
}

// The stored errors of a run as "code@line:col".
inline std::vector<std::string> ErrorPositions(const TCocoRGrammar& grammar) {
  std::vector<std::string> out;
  for (const TCocoError& e : grammar.Errors)
    out.push_back(std::to_string(e.ErrorCode) + "@" + std::to_string(e.Line) + ":" +
                  std::to_string(e.Col));
  return out;
}

// The clock reads one fixed date and time while this lives, so that generated files compare.
class TFixedClock {
 public:
  TFixedClock()
      : previous_(platform::SetDateTimeSource([] { return "24.12.2026 18:30:00"; })) {}
  ~TFixedClock() { platform::SetDateTimeSource(previous_); }
  TFixedClock(const TFixedClock&) = delete;
  TFixedClock& operator=(const TFixedClock&) = delete;

 private:
  std::function<std::string()> previous_;
};

// A string of script code as the script compiler reads it, from its opening quote: the text it
// holds (the escapes \" \\ \n \r \t \b \f read, \v as a tab), where it ends (after its
// closing quote), and what is wrong with it, empty when nothing: an escape the compiler does not
// know, a line break inside it (a string must end on its line), or no closing quote.
struct TSslString {
  std::string Text;
  size_t End = 0;
  std::string Problem;
};

inline TSslString ReadSslString(std::string_view code, size_t quote) {
  TSslString s;
  for (size_t i = quote + 1; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      s.End = i + 1;
      return s;
    }
    if (c == '\r' || c == '\n') {
      s.Problem = "a line break inside a string";
      s.End = i;
      return s;
    }
    if (c != '\\') {
      s.Text += c;
      continue;
    }
    if (++i == code.size()) break;
    switch (code[i]) {
      case '"': s.Text += '"'; break;
      case '\\': s.Text += '\\'; break;
      case 'n': s.Text += '\n'; break;
      case 'r': s.Text += '\r'; break;
      case 't': case 'v': s.Text += '\t'; break;
      case 'b': s.Text += '\b'; break;
      case 'f': s.Text += '\f'; break;
      default:
        if (s.Problem.empty()) s.Problem = std::string("unrecognised escape character \\") + code[i];
        s.Text += code[i];
        break;
    }
  }
  s.Problem = "a string without its closing quote";
  s.End = code.size();
  return s;
}

// Script code with its comments taken out, and what its strings hold: a string that the script
// compiler reads whole stands as "", so that only code is left; a broken one stays as it is.
inline std::string ScriptCode(const std::string& ssl) {
  std::string code;
  for (size_t i = 0; i < ssl.size();) {
    if (ssl[i] == '"') {
      const TSslString s = ReadSslString(ssl, i);
      if (s.Problem.empty()) {
        code += "\"\"";
        i = s.End;
      } else {
        code += ssl[i++];
      }
    } else if (ssl.compare(i, 2, "/*") == 0) {
      const size_t end = ssl.find("*/", i + 2);
      i = end == std::string::npos ? ssl.size() : end + 2;
    } else if (ssl.compare(i, 2, "//") == 0) {
      const size_t end = ssl.find_first_of("\r\n", i);
      i = end == std::string::npos ? ssl.size() : end;
    } else {
      code += ssl[i++];
    }
  }
  return code;
}

// An output text as the golden test compares it: with ZOR_GOLDEN_OUT set, it is also copied into
// that folder under name, for review when a fixture changes.
inline const std::string& KeepGoldenOutput(const std::string& actual, const std::string& name) {
  if (const char* out = std::getenv("ZOR_GOLDEN_OUT"))
    platform::WriteFileBytes(std::string(out) + "/" + name, actual);
  return actual;
}

}  // namespace ddf::test
