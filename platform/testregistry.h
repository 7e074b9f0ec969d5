#pragma once
// For tests: the current user's registry in a known state. Each system's form sets values its
// own way (POSIX: a registry file in a temporary folder of its own; Windows: the real registry,
// under a lock that every test program that changes it holds, see testregistry_win.h) and puts
// back what was there when it goes.
#include <memory>
#include <string>

namespace platform::testing {

class TestRegistry {
 public:
  // Starts with the key "Software\ZOR Dialogue Tool" absent.
  TestRegistry();
  ~TestRegistry();
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  // Creates the key when needed and sets a string value in it.
  void SetString(const std::string& keyPath, const std::string& name, const std::string& value);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

inline const char* const kToolKey = "Software\\ZOR Dialogue Tool";

}  // namespace platform::testing
