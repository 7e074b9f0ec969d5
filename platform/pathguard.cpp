/*
 * Keeps one process-wide guard in a function-local static; PathAllowed asks it, and an empty guard
 * allows every path.
 */
#include "platform/pathguard.h"

#include <utility>

namespace platform {

namespace {

PathGuard& Guard() {
  static PathGuard guard;
  return guard;
}

}  // namespace

PathGuard SetPathGuard(PathGuard guard) {
  PathGuard previous = std::move(Guard());
  Guard() = std::move(guard);
  return previous;
}

bool PathAllowed(const std::string& nativePath) { return !Guard() || Guard()(nativePath); }

bool PathBelowCurrentFolder(const std::string& nativePath) {
  if (nativePath.empty() || nativePath.front() == '/') return false;
  size_t start = 0;
  // Walks the parts between slashes: for "a/.." the second part runs from 2 to 4 and equals "..",
  // so the path is refused, while "a..b" is only compared whole and passes.
  while (start <= nativePath.size()) {
    size_t end = nativePath.find('/', start);
    if (end == std::string::npos) end = nativePath.size();
    if (nativePath.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace platform
