#pragma once
// Helpers of the ddf tests: a fresh temporary folder that is the current folder while it lives
// (the writer uses fixed temporary file names in the current folder), fixture access, the stored
// errors of a run in short form, and a fixed clock for golden outputs. The export plug-in's
// older dialect uses them too.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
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

// An output text as the golden test compares it: with ZOR_GOLDEN_OUT set, it is also copied into
// that folder under name, for review when a fixture changes.
// Script code with its comments taken out.
inline std::string ScriptCode(const std::string& ssl) {
  std::string code;
  for (size_t i = 0; i < ssl.size();) {
    if (ssl.compare(i, 2, "/*") == 0) {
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

inline const std::string& KeepGoldenOutput(const std::string& actual, const std::string& name) {
  if (const char* out = std::getenv("ZOR_GOLDEN_OUT"))
    platform::WriteFileBytes(std::string(out) + "/" + name, actual);
  return actual;
}

}  // namespace ddf::test
