#pragma once
// Handing a document or link to the system's opener ("open" on a file or URL), as a click on a
// link does. No shell reads the target: it travels to the opener as one argument, unchanged.
// Tests install a handler that records each request instead.
#include <functional>
#include <string>

namespace platform {

struct OpenRequest {
  std::string verb;    // "open"
  std::string target;  // the file name or URL, exactly as given
};

using OpenHandler = std::function<void(const OpenRequest&)>;

// Asks the opener to perform verb on target; the outcome is not reported. Without a handler the
// system's desktop opener is started for "open" and not waited for; a target that begins with "-"
// would be read as one of the opener's options and is not passed on.
void OpenDocument(const std::string& verb, const std::string& target);
// Whether the system's opener takes the request: verb "open" and a target that cannot pass for
// one of its options.
bool PassesToSystemOpener(const OpenRequest& request);
// The system's opener itself, with no handler asked and no check made.
void OpenWithSystem(const OpenRequest& request);
// Installs a handler (an empty one restores the system's opener); returns the previous one.
OpenHandler SetOpenHandler(OpenHandler handler);

}  // namespace platform
