#include "platform/opener.h"
#include "platform/windows_api.h"
#include "platform/wintext.h"

#include <shellapi.h>

namespace platform {

// The shell's own verb on the target, as a click on a link does; the outcome is not reported.
void OpenWithSystem(const OpenRequest& request) {
  ::ShellExecuteW(nullptr, Wide(request.verb).c_str(), Wide(request.target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace platform
