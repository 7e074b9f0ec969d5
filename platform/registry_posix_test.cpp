#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/testsupport.h"

namespace platform {
namespace {

TEST(Registry, KeyOpensOnlyWhenItsSectionExists) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorreg.XXXXXX").string();
  std::string home = platform::testing::MakeTempFolder(pattern.data());
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  platform::testing::SetEnv("XDG_CONFIG_HOME", home.c_str());

  EXPECT_EQ(RegistryFileName(), home + "/zor/registry.ini");
  EXPECT_FALSE(RegistryKey::OpenExisting("Software\\ZOR Dialogue Tool"));
  std::filesystem::create_directories(home + "/zor");
  WriteFileBytes(home + "/zor/registry.ini",
                 "[Software\\ZOR Dialogue Tool]\ninstallpath=/opt/zor\n[Software\\Other]\n");
  auto key = RegistryKey::OpenExisting("software\\zor dialogue tool");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("InstallPath"), "/opt/zor");
  EXPECT_FALSE(key->ValueExists("missing"));
  EXPECT_EQ(key->ReadString("missing"), "");
  EXPECT_TRUE(RegistryKey::OpenExisting("Software\\Other"));

  if (old)
    platform::testing::SetEnv("XDG_CONFIG_HOME", saved.c_str());
  else
    platform::testing::UnsetEnv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace platform
