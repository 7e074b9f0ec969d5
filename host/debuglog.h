#pragma once
// The host's debug log: "debug.log" beside the executable, one time-stamped line per call, each on
// disk when the call returns. The host's own lines (sender "MainApp") also go to every registered
// plug-in that listens (see pluginreg.h); lines that plug-ins send are only logged.
#include <string>

namespace host {

// The senders that the host names.
inline constexpr const char* kMainAppSender = "MainApp";
inline constexpr const char* kPluginSender = "Plugin";

// The editor's debug window: a list of the messages logged while it is shown. zormake has none.
class DebugWindowIntf {
 public:
  virtual ~DebugWindowIntf() = default;
  virtual bool IsVisible() const = 0;
  // Adds msg as the last entry and scrolls it into view.
  virtual void AddEntry(const std::string& msg) = 0;
};

// The editor's debug mode; zormake never sets it.
extern bool DebugMode;
// The editor's debug window, or null; zormake never creates one.
extern DebugWindowIntf* DebugWindow;
// Where the log goes; empty (the default) means "debug.log" in the executable's folder. Tests
// point it into a folder of their own.
extern std::string DebugLogFileName;

// The path that DebugLog writes to.
std::string DebugLogPath();
// One log line: "<date> <time>: " + msg + CR LF; msg is written unchanged.
std::string DebugLogLine(const std::string& msg);

// Appends msg to the log, echoes it to a shown debug window in debug mode, and hands it to the
// plug-ins' DebugIntercept when sender is exactly "MainApp". A log that cannot be written does not
// stop the caller: the first such failure is reported once on stderr, and the call goes on.
void DebugLog(const std::string& msg, const std::string& sender);

// Lets the next write failure be reported again (a test, or a host that changed the log path).
void ResetDebugLogFailure();

}  // namespace host
