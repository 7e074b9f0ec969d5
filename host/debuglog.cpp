#include "host/debuglog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/pluginreg.h"
#include "platform/clock.h"
#include "platform/exepath.h"
#include "platform/files.h"

namespace host {

bool DebugMode = false;
DebugWindowIntf* DebugWindow = nullptr;
std::string DebugLogFileName;

namespace {

bool failureReported = false;

// Appends the bytes to the file, creating it when missing; the reason on failure, empty on success.
std::string AppendToFile(const std::string& path, const std::string& bytes) {
  platform::NoteFileWrite(path);
  std::FILE* file = platform::OpenFile(path, "ab");
  if (!file) return std::strerror(errno);
  std::string why;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) why = std::strerror(errno);
  if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
  return why;
}

}  // namespace

std::string DebugLogPath() {
  if (!DebugLogFileName.empty()) return DebugLogFileName;
  return platform::ExecutableFolder() + "debug.log";
}

std::string DebugLogLine(const std::string& msg) {
  return platform::LogDateTimeText() + ": " + msg + "\r\n";
}

void DebugLog(const std::string& msg, const std::string& sender) {
  const std::string path = DebugLogPath();
  std::string why = AppendToFile(path, DebugLogLine(msg));
  if (!why.empty() && !failureReported) {
    // A log is a help for debugging; losing it must not cost the user a compile.
    failureReported = true;
    std::fprintf(stderr, "Cannot write the debug log \"%s\": %s; going on without it.\n",
                 path.c_str(), why.c_str());
  }
  if (DebugMode && DebugWindow && DebugWindow->IsVisible()) DebugWindow->AddEntry(msg);
  if (sender == kMainAppSender) SendToDebugIntercepts(msg);
}

void ResetDebugLogFailure() { failureReported = false; }

}  // namespace host
