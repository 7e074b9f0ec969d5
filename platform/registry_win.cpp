#include "platform/registry.h"

#include <vector>

#include "platform/windows_api.h"

namespace platform {

std::string RegistryFileName() { return "HKEY_CURRENT_USER"; }

std::optional<RegistryKey> RegistryKey::OpenExisting(const std::string& keyPath) {
  HKEY key;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  ::RegCloseKey(key);
  RegistryKey opened;
  opened.path_ = keyPath;
  return opened;
}

namespace {

// The value's type and bytes; false when the key or the value is absent.
bool QueryValue(const std::string& keyPath, const std::string& name, DWORD& type, std::vector<char>& bytes) {
  HKEY key;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG r = ::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    bytes.assign(size + 1, '\0');
    r = ::RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    bytes.resize(size);
  }
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

}  // namespace

bool RegistryKey::ValueExists(const std::string& name) const {
  DWORD type;
  std::vector<char> bytes;
  return QueryValue(path_, name, type, bytes);
}

std::string RegistryKey::ReadString(const std::string& name) const {
  DWORD type;
  std::vector<char> bytes;
  if (!QueryValue(path_, name, type, bytes) || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  std::string text(bytes.begin(), bytes.end());
  // A string value is stored with its terminator, which is no part of the text.
  const size_t end = text.find('\0');
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace platform
