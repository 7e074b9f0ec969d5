#include "platform/files.h"

#include <utility>

namespace platform {

namespace {

FileWriteObserver& Observer() {
  static FileWriteObserver observer;
  return observer;
}

}  // namespace

FileWriteObserver SetFileWriteObserver(FileWriteObserver observer) {
  return std::exchange(Observer(), std::move(observer));
}

void NoteFileWrite(const std::string& path) {
  if (Observer()) Observer()(path);
}

}  // namespace platform
