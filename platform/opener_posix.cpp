#include "platform/opener.h"
#include "platform/process.h"

namespace platform {

// The desktop's opener, not waited for; the target is its one argument.
void OpenWithSystem(const OpenRequest& request) {
  ProcessOptions options;
  options.wait = false;
  options.hidden = true;
  RunProcess("xdg-open", {request.target}, options);
}

}  // namespace platform
