#include "platform/registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testregistry.h"
#include "platform/testregistry_win.h"
#include "platform/wintext.h"

// On Windows the registry is the real one of the current user, which every test program shares:
// the tests hold the machine's registry lock and put back the value "installpath" they found.
namespace platform::testing {

namespace {

// The string value, or nullopt when the key or the value is absent.
std::optional<std::string> ReadRaw(const std::string& keyPath, const std::string& name) {
  char buffer[4096];
  DWORD size = sizeof buffer;
  if (::RegGetValueA(HKEY_CURRENT_USER, keyPath.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::string(buffer);
}

void WriteValue(const std::string& keyPath, const std::string& name, DWORD type, const void* bytes, DWORD size) {
  HKEY key;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(::RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
  ::RegCloseKey(key);
}

}  // namespace

struct TestRegistry::State {
  RegistryTestLock lock;
  std::optional<std::string> installPath;  // what the user had
  std::set<std::string> keys{kToolKey};    // what the test made
};

TestRegistry::TestRegistry() : state_(std::make_unique<State>()) {
  EXPECT_TRUE(state_->lock.Held());
  state_->installPath = ReadRaw(kToolKey, "installpath");
  ::RegDeleteTreeA(HKEY_CURRENT_USER, kToolKey);
}

TestRegistry::~TestRegistry() {
  for (const std::string& key : state_->keys) ::RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  if (state_->installPath) {
    const std::string& value = *state_->installPath;
    WriteValue(kToolKey, "installpath", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
  }
}

// Stored as the system stores a string value, in wide characters: the text given in UTF-8 reaches
// the registry with every letter.
void TestRegistry::SetString(const std::string& keyPath, const std::string& name, const std::string& value) {
  state_->keys.insert(keyPath);
  HKEY key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring text = Wide(value);
  EXPECT_EQ(::RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

}  // namespace platform::testing

namespace platform {
namespace {

using platform::testing::kToolKey;

// Values of other types, and strings stored as programs store them: without a terminator, or
// with the environment's names left to expand.
TEST(Registry, ValuesOfEveryKindAreRead) {
  platform::testing::TestRegistry registry;
  registry.SetString(kToolKey, "plain", "x");
  const DWORD number = 7;
  platform::testing::WriteValue(kToolKey, "number", REG_DWORD, &number, sizeof number);
  platform::testing::WriteValue(kToolKey, "unterminated", REG_SZ, "c:\\zor", 6);
  platform::testing::WriteValue(kToolKey, "expand", REG_EXPAND_SZ, "%TEMP%\\zor", 11);
  const std::string multi("a\0b\0", 5);
  platform::testing::WriteValue(kToolKey, "multi", REG_MULTI_SZ, multi.data(), static_cast<DWORD>(multi.size()));
  auto key = RegistryKey::OpenExisting(kToolKey);
  ASSERT_TRUE(key);
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"plain", "x"}, {"number", ""}, {"unterminated", "c:\\zor"}, {"expand", "%TEMP%\\zor"}, {"multi", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(key->ValueExists(c.name));
    EXPECT_EQ(key->ReadString(c.name), c.text);
  }
}

// A key that goes after it was opened has no values any more.
TEST(Registry, AKeyRemovedMeanwhileHasNoValues) {
  platform::testing::TestRegistry registry;
  registry.SetString(kToolKey, "installpath", "c:\\zor");
  auto key = RegistryKey::OpenExisting(kToolKey);
  ASSERT_TRUE(key);
  ::RegDeleteTreeA(HKEY_CURRENT_USER, kToolKey);
  EXPECT_FALSE(key->ValueExists("installpath"));
  EXPECT_EQ(key->ReadString("installpath"), "");
}

}  // namespace
}  // namespace platform
