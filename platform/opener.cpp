#include "platform/opener.h"

#include <utility>

namespace platform {
namespace {

OpenHandler& Handler() {
  static OpenHandler handler;
  return handler;
}

}  // namespace

// Unlike a true shell verb, only "open" has a desktop counterpart here; other verbs do nothing.
bool PassesToSystemOpener(const OpenRequest& request) {
  return request.verb == "open" && !request.target.empty() && request.target[0] != '-';
}

void OpenDocument(const std::string& verb, const std::string& target) {
  OpenRequest request{verb, target};
  if (Handler()) {
    Handler()(request);
    return;
  }
  if (PassesToSystemOpener(request)) OpenWithSystem(request);
}

OpenHandler SetOpenHandler(OpenHandler handler) { return std::exchange(Handler(), std::move(handler)); }

}  // namespace platform
