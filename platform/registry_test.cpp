/*
 * Checks, against a registry the test fixture sets up and clears, that keys open only when present
 * and that values read back exactly as written.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/testregistry.h"

namespace platform {
namespace {

using platform::testing::kToolKey;

TEST(Registry, KeyOpensOnlyWhenItExists) {
  platform::testing::TestRegistry registry;
  EXPECT_FALSE(RegistryKey::OpenExisting(kToolKey));
  registry.SetString(kToolKey, "installpath", "C:\\Program Files\\ZOR Dialogue Tool\\");
  // A key whose name extends the tool key's name is a separate key, so its value must not show
  // under the tool key.
  registry.SetString("Software\\ZOR Dialogue Tool Other", "x", "1");
  // Written with capitals and opened in lower case: key names are expected to match without regard
  // to case, as value names are below.
  auto key = RegistryKey::OpenExisting("software\\zor dialogue tool");
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->ValueExists("installpath"));
  EXPECT_EQ(key->ReadString("InstallPath"), "C:\\Program Files\\ZOR Dialogue Tool\\");
  EXPECT_FALSE(key->ValueExists("missing"));
  EXPECT_EQ(key->ReadString("missing"), "");
  EXPECT_FALSE(key->ValueExists("x"));  // a value of another key
  EXPECT_TRUE(RegistryKey::OpenExisting("Software\\ZOR Dialogue Tool Other"));
  EXPECT_FALSE(RegistryKey::OpenExisting("Software\\ZOR Dialogue"));
}

TEST(Registry, AValueIsReadAsStored) {
  platform::testing::TestRegistry registry;
  // UTF-8, letters outside every code page too ("d:\ä\Łódź\%PATH%").
  for (const std::string& value :
       {std::string(""), std::string("/opt/zor dlg"), std::string("d:\\\xc3\xa4\\\xc5\x81\xc3\xb3" "d\xc5\xba\\%PATH%")}) {
    SCOPED_TRACE(value);
    registry.SetString(kToolKey, "installpath", value);
    auto key = RegistryKey::OpenExisting(kToolKey);
    ASSERT_TRUE(key);
    // This holds for the empty string as well: an empty value still exists, unlike an absent one.
    EXPECT_TRUE(key->ValueExists("installpath"));
    EXPECT_EQ(key->ReadString("installpath"), value);
  }
}

}  // namespace
}  // namespace platform
