/*
 * Reports a failure caught at an exported boundary, as an error message box or, when that throws,
 * on stderr.
 */
#include "ui/boundary.h"

#include <cstdio>

namespace ui {

void ReportFailure(const std::string& caption, const std::string& text) noexcept {
  try {
    platform::ShowMessageBox(text, caption, platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return;
  } catch (...) {
  }
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

bool UserErrorIsTheTests() { return TheUser().Installed(); }

}  // namespace ui
