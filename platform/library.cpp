#include "platform/library.h"

#include <mutex>

// What the loader columns (library_posix.cpp, library_win.cpp) share: the reason of the last
// failed load.
namespace platform {

namespace {

std::mutex& ErrorLock() {
  static std::mutex lock;
  return lock;
}
std::string& LastError() {
  static std::string text;
  return text;
}

}  // namespace

void NoteLibraryError(const std::string& why) {
  std::lock_guard<std::mutex> guard(ErrorLock());
  LastError() = why;
}

std::string LastLibraryError() {
  std::lock_guard<std::mutex> guard(ErrorLock());
  return LastError();
}

}  // namespace platform
