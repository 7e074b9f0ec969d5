#pragma once
// Windows only, for tests: the lock of the machine that every test changing the current user's
// registry value "installpath" holds while it runs, since all test programs share that registry
// and run at the same time.
#include "platform/windows_api.h"

namespace platform::testing {

class RegistryTestLock {
 public:
  RegistryTestLock() : mutex_(::CreateMutexA(nullptr, FALSE, "Local\\zormake-registry-tests")) {
    // A lock left by a test program that died is handed over as abandoned: the registry is set
    // anew by its next holder all the same.
    if (mutex_) ::WaitForSingleObject(mutex_, INFINITE);
  }
  ~RegistryTestLock() {
    if (!mutex_) return;
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
  }
  RegistryTestLock(const RegistryTestLock&) = delete;
  RegistryTestLock& operator=(const RegistryTestLock&) = delete;
  bool Held() const { return mutex_ != nullptr; }

 private:
  HANDLE mutex_;
};

}  // namespace platform::testing
