#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/msgbox.h"

namespace platform {
namespace {

TEST(Registry, KeyOpensOnlyWhenItsSectionExists) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorreg.XXXXXX").string();
  std::string home = ::mkdtemp(pattern.data());
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);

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

  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(home);
}

TEST(MessageBox, ResponderSeesEveryBoxAndAnswers) {
  std::vector<MessageBoxRequest> seen;
  auto previous = SetMessageBoxResponder([&](const MessageBoxRequest& r) {
    seen.push_back(r);
    return MsgResult::No;
  });
  EXPECT_EQ(ShowMessageBox("text", "caption", MsgIcon::Question, MsgButtons::YesNo), MsgResult::No);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "caption");
  EXPECT_EQ(seen[0].text, "text");
  EXPECT_EQ(seen[0].buttons, MsgButtons::YesNo);
  SetMessageBoxResponder(previous);
}

}  // namespace
}  // namespace platform
