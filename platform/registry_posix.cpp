/*
 * Keeps the current user's registry keys in an ini file: a key opens when the file has its
 * section, and each value query reopens the file by the name fixed when the key opened.
 */
#include "platform/registry.h"

#include <cstdlib>

#include "platform/ini.h"

namespace platform {

std::string RegistryFileName() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // An unset or empty XDG_CONFIG_HOME falls back to HOME: HOME=/home/u gives
  // /home/u/.config/zor/registry.ini.
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/zor/registry.ini";
}

std::optional<RegistryKey> RegistryKey::OpenExisting(const std::string& keyPath) {
  std::string file = RegistryFileName();
  IniFile ini(file);
  if (!ini.SectionExists(keyPath)) return std::nullopt;
  RegistryKey key;
  key.path_ = keyPath;
  key.file_ = file;
  return key;
}

bool RegistryKey::ValueExists(const std::string& name) const {
  return IniFile(file_).ValueExists(path_, name);
}

std::string RegistryKey::ReadString(const std::string& name) const {
  return IniFile(file_).ReadString(path_, name, "");
}

}  // namespace platform
