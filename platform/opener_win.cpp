#include "platform/opener.h"
#include "platform/windows_api.h"

#include <shellapi.h>

namespace platform {

// The shell's own verb on the target, as a click on a link does; the outcome is not reported.
void OpenWithSystem(const OpenRequest& request) {
  ::ShellExecuteA(nullptr, request.verb.c_str(), request.target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace platform
