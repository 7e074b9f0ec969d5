#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/testregistry.h"
#include "platform/testsupport.h"

// On POSIX the registry is a file of this user's configuration folder; the tests point
// XDG_CONFIG_HOME at a temporary folder of their own.
namespace platform::testing {

struct TestRegistry::State {
  std::string home;
  bool hadOld = false;
  std::string old;
};

TestRegistry::TestRegistry() : state_(std::make_unique<State>()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorreg.XXXXXX").string();
  state_->home = MakeTempFolder(pattern.data());
  const char* old = std::getenv("XDG_CONFIG_HOME");
  state_->hadOld = old != nullptr;
  state_->old = old ? old : "";
  SetEnv("XDG_CONFIG_HOME", state_->home.c_str());
}

TestRegistry::~TestRegistry() {
  if (state_->hadOld)
    SetEnv("XDG_CONFIG_HOME", state_->old.c_str());
  else
    UnsetEnv("XDG_CONFIG_HOME");
  std::error_code ec;
  std::filesystem::remove_all(state_->home, ec);
}

void TestRegistry::SetString(const std::string& keyPath, const std::string& name, const std::string& value) {
  std::filesystem::create_directories(state_->home + "/zor");
  IniFile ini(RegistryFileName());
  ini.WriteString(keyPath, name, value);
  ini.Save();
}

}  // namespace platform::testing

namespace platform {
namespace {

TEST(Registry, TheFileLiesInTheUsersConfigurationFolder) {
  testing::TestRegistry registry;
  const std::string home = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryFileName(), home + "/zor/registry.ini");
  // A section is a key, even one without values.
  std::filesystem::create_directories(home + "/zor");
  WriteFileBytes(home + "/zor/registry.ini", "[Software\\ZOR Dialogue Tool]\n[Software\\Other]\nk=v\n");
  auto key = RegistryKey::OpenExisting(testing::kToolKey);
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->ValueExists("installpath"));
  EXPECT_EQ(RegistryKey::OpenExisting("Software\\Other")->ReadString("k"), "v");
}

}  // namespace
}  // namespace platform
