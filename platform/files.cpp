/*
 * Splits paths into folder, name and extension by scanning back for '/', '\\' or ':'. It builds
 * and parses temporary-file names ("." name "." pid "." n ".tmp"), so that
 * RemoveAbandonedTemporaries can delete those whose writing process has ended. It also reads whole
 * files, wraps text in a shared holder, words replace-failure messages, and keeps one process-wide
 * observer that NoteFileWrite calls with each written path.
 */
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

// Gives the index just past the last separator, or 0 when there is none: for "a/b.txt" it is 2, so
// ExtractFilePath keeps "a/" with its separator and ExtractFileName gives "b.txt".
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
  // A dot before the name's start belongs to a folder: for "a.d/b" the dot is at 1 and the name
  // starts at 4, so there is no extension.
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
  // Only a trailing '/' or '\\' counts as present; any other ending, the empty folder included,
  // gets kPathDelimiter appended.
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
  return folder + kPathDelimiter;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder yields the bare name, with no leading delimiter.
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
  // The view points into the string of the same heap object, and SharedText is given that object
  // with the view's address, so the bytes go with it.
  held->View = held->Bytes;
  return SharedText(held, &held->View);
}

namespace detail {

std::string TemporaryName(const std::string& name, uint64_t pid, uint64_t n) {
  return "." + name + "." + std::to_string(pid) + "." + std::to_string(n) + ".tmp";
}

uint64_t TemporaryOwner(const std::string& name) {
  // "." name "." pid "." n ".tmp", read from its end: the name may hold dots of its own.
  const std::string_view tail = ".tmp";
  // The shortest possible form is "." plus one name character plus ".tmp", six characters.
  if (name.size() < 1 + 1 + tail.size() || name[0] != '.' || !name.ends_with(tail)) return 0;
  std::string_view rest(name.data(), name.size() - tail.size());
  const auto number = [&rest](uint64_t& value) {
    const size_t dot = rest.rfind('.');
    // Empty digit runs are refused, and at most 19 digits keep the value within uint64_t.
    if (dot == std::string_view::npos || dot + 1 == rest.size() || rest.size() - dot - 1 > 19) return false;
    value = 0;
    for (char c : rest.substr(dot + 1)) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    rest = rest.substr(0, dot);
    return true;
  };
  uint64_t n = 0, pid = 0;
  // Numbers are read from the end: ".a.12.3.tmp" gives n 3, then pid 12, leaving ".a" of size 2,
  // so 12 is returned. Any other form gives 0.
  if (!number(n) || !number(pid) || rest.size() < 2) return 0;
  return pid;
}

std::string ReplaceFailure(const std::string& target, const std::string& why,
                           const std::vector<std::string>& restored,
                           const std::vector<std::pair<std::string, std::string>>& notRestored) {
  std::string text = "Cannot replace file \"" + target + "\". " + why;
  // A period is added only when the reason does not already end in one.
  if (!text.empty() && text.back() != '.') text += '.';
  const auto names = [](const std::vector<std::string>& files) {
    std::string list;
    for (size_t i = 0; i < files.size(); ++i)
      list += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + ("\"" + files[i] + "\"");
    return list;
  };
  if (!restored.empty())
    text += " " + names(restored) + (restored.size() == 1 ? ", replaced before it, was put back as it was."
                                                          : ", replaced before it, were put back as they were.");
  for (const auto& [file, kept] : notRestored)
    text += " The file \"" + file + "\" could not be put back: its earlier content is in \"" + kept + "\".";
  return text;
}

}  // namespace detail

void RemoveAbandonedTemporaries(const std::string& folder) {
  const uint64_t self = detail::OwnProcess();
  for (const std::string& name : detail::FolderNames(folder)) {
    const uint64_t owner = detail::TemporaryOwner(name);
    // Only temporaries whose owner is another process that no longer runs are deleted.
    if (owner == 0 || owner == self || detail::ProcessRuns(owner)) continue;
    DeleteFile(JoinPath(folder, name));
  }
}

FileWriteObserver SetFileWriteObserver(FileWriteObserver observer) {
  // Returns the observer before, so a caller can put it back.
  return std::exchange(Observer(), std::move(observer));
}

void NoteFileWrite(const std::string& path) {
  if (Observer()) Observer()(path);
}

}  // namespace platform
