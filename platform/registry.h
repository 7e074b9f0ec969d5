#pragma once
// The current user's registry. On POSIX it is the ini-format file
// $XDG_CONFIG_HOME/zor/registry.ini (default ~/.config/zor/registry.ini): one section per key path
// below HKEY_CURRENT_USER, values as name=value. A key opens when its section exists.
#include <optional>
#include <string>

namespace platform {

// Where the registry file lies for this user.
std::string RegistryFileName();

class RegistryKey {
 public:
  // Opens an existing key (for example "Software\ZOR Dialogue Tool"); nullopt when it is absent.
  static std::optional<RegistryKey> OpenExisting(const std::string& keyPath);
  bool ValueExists(const std::string& name) const;
  std::string ReadString(const std::string& name) const;  // empty when absent

 private:
  std::string path_;
  std::string file_;
};

}  // namespace platform
