#include "platform/files.h"

#include <utility>

// The file-name rules, the same on every system but for the separator that joining adds, the
// whole-file read, and the observer of file writes.
namespace platform {

namespace {

FileWriteObserver& Observer() {
  static FileWriteObserver observer;
  return observer;
}

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

size_t NameStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i;
  return 0;
}

}  // namespace

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileExt(const std::string& path) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) return "";
  return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
  return folder + kPathDelimiter;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return IncludeTrailingPathDelimiter(folder) + name;
}

std::string ReadFileBytes(const std::string& path) {
  // The buffer gets the file's size at once, with room for one more byte, which the scanners
  // append.
  std::string data;
  ReadFilePieces(
      path, [&data](std::string_view piece) { data.append(piece); },
      [&data](size_t bytes) { data.reserve(bytes + 1); });
  return data;
}

SharedText ShareText(std::string text) {
  struct THeld {
    std::string Bytes;
    std::string_view View;
  };
  auto held = std::make_shared<THeld>();
  held->Bytes = std::move(text);
  held->View = held->Bytes;
  return SharedText(held, &held->View);
}

FileWriteObserver SetFileWriteObserver(FileWriteObserver observer) {
  return std::exchange(Observer(), std::move(observer));
}

void NoteFileWrite(const std::string& path) {
  if (Observer()) Observer()(path);
}

}  // namespace platform
