#pragma once
// For tests only: the few services of the C library that tests use and that differ between
// systems (a fresh temporary folder, the process environment), in one form for both.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace platform::testing {

// As POSIX mkdtemp: replaces the "XXXXXX" at the end of pattern with characters that make a new
// folder's name, creates that folder and returns pattern; nullptr when that fails.
inline char* MakeTempFolder(char* pattern) {
  const size_t length = std::strlen(pattern);
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) return nullptr;
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = length - 6; i < length; ++i) pattern[i] = kChars[random() % (sizeof kChars - 1)];
    std::error_code ec;
    if (std::filesystem::create_directory(pattern, ec)) return pattern;
    if (ec) return nullptr;
  }
  return nullptr;
}

// The separator that joining paths adds on this system, as a text.
inline std::string Sep() { return std::string(1, platform::kPathDelimiter); }

#if defined(_WIN32)
inline void SetEnv(const char* name, const char* value) { ::_putenv_s(name, value); }
// An empty value removes the variable.
inline void UnsetEnv(const char* name) { ::_putenv_s(name, ""); }
#else
inline void SetEnv(const char* name, const char* value) { ::setenv(name, value, 1); }
inline void UnsetEnv(const char* name) { ::unsetenv(name); }
#endif

}  // namespace platform::testing
