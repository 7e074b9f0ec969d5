#pragma once
// Helpers of the ddf tests: a fresh temporary folder that is the current folder while it lives
// (the writer uses fixed temporary file names in the current folder), and fixture access.
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/files.h"

namespace ddf::test {

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ddf_test_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) throw std::runtime_error("getcwd failed");
    previous_ = buf;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  ~TTempFolder() {
    if (chdir(previous_.c_str()) != 0) return;
    std::error_code ec;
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

}  // namespace ddf::test
