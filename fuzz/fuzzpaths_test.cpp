#include "fuzz/fuzzpaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// The files of a folder below the source tree, in name order.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  const fs::path path = fs::path(ZOR_SOURCE_DIR) / folder;
  if (!fs::exists(path)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(path))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

void RunEach(const std::vector<std::string>& files, void (*run)(const uint8_t*, size_t)) {
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string bytes = platform::ReadFileBytes(file);
    run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

// Every input that ever made a fuzzing target fail runs through its path once more; the test
// fails by crashing, by a sanitizer report in the sanitizer build, or by an exception.
TEST(FuzzRegression, DdfCrashers) { RunEach(FilesIn("fuzz/crashers/ddf"), RunDdfBytes); }
TEST(FuzzRegression, ZorCrashers) { RunEach(FilesIn("fuzz/crashers/zor"), RunZorBytes); }

// The seeds of the targets run through both paths as well.
TEST(FuzzRegression, Seeds) {
  std::vector<std::string> seeds;
  for (const char* folder : {"ddf/testdata", "zor/testdata", "compiler/testdata", "examples"})
    for (const std::string& file : FilesIn(folder)) seeds.push_back(file);
  RunEach(seeds, RunDdfBytes);
  RunEach(seeds, RunZorBytes);
}

// What a run writes does not stay behind, and the current folder is the one before.
TEST(FuzzRegression, RunsLeaveNothingBehind) {
  const fs::path before = fs::current_path();
  const std::string text =
      "MSGOutputName = \"a.msg\" SCROutputName = \"scripts\\\\a.ssl\" ScriptTemplate = "
      "\"template.tpl\" ScriptID = A dialogue: begin N: StartNum=200; begin NPC: \"x\"; end end";
  RunDdfBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_FALSE(fs::exists(before / "a.msg"));
}

}  // namespace
}  // namespace fuzz
