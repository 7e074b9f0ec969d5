#include "platform/registry.h"

#include <vector>

#include "platform/windows_api.h"
#include "platform/wintext.h"

namespace platform {

std::string RegistryFileName() { return "HKEY_CURRENT_USER"; }

std::optional<RegistryKey> RegistryKey::OpenExisting(const std::string& keyPath) {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  ::RegCloseKey(key);
  RegistryKey opened;
  opened.path_ = keyPath;
  return opened;
}

namespace {

// The value's type and its data as wide characters; false when the key or the value is absent.
bool QueryValue(const std::string& keyPath, const std::string& name, DWORD& type, std::wstring& data) {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const std::wstring wideName = Wide(name);
  DWORD size = 0;
  LONG r = ::RegQueryValueExW(key, wideName.c_str(), nullptr, &type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    data.assign(size / sizeof(wchar_t) + 1, L'\0');
    r = ::RegQueryValueExW(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    data.resize(size / sizeof(wchar_t));
  }
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

}  // namespace

bool RegistryKey::ValueExists(const std::string& name) const {
  DWORD type;
  std::wstring data;
  return QueryValue(path_, name, type, data);
}

std::string RegistryKey::ReadString(const std::string& name) const {
  DWORD type;
  std::wstring data;
  if (!QueryValue(path_, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  // A string value is stored with its terminator, which is no part of the text.
  const size_t end = data.find(L'\0');
  return Utf8(end == std::wstring::npos ? data : data.substr(0, end));
}

}  // namespace platform
