#pragma once
// For the process tests: a temporary folder of their own and the test program zor_testprog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/testsupport.h"

namespace platform::testing {

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zor_process_XXXXXX").string();
    ASSERT_NE(MakeTempFolder(pattern.data()), nullptr);
    dir_ = std::filesystem::canonical(pattern).string();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& Folder() const { return dir_; }
  // A name in the folder, joined as this system joins paths.
  std::string In(const std::string& name) const { return JoinPath(dir_, name); }
  // The test program, and the ending of a program's file name here ("" or ".exe").
  static std::string Program() { return ZOR_TESTPROG; }
  static std::string ExeSuffix() { return ExtractFileExt(ZOR_TESTPROG); }

 private:
  std::string dir_;
};

}  // namespace platform::testing
