#pragma once
// The table of plug-ins that registered themselves for the host's debug lines, and the hand-over
// of those lines to each registered plug-in's optional entry point DebugIntercept.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/callconv.h"

namespace host {

// A date-time: days since 30 December 1899, local time, the time of day as the fraction.
using TDateTime = double;

// One registered plug-in.
struct TPluginRec {
  std::string ModuleName;   // module file name given at registration; finds the loaded module
  std::string PluginName;   // at most 255 characters
  std::string Description;  // shown in the confirmation box
  std::string ExtraInfo;    // stored only
  TDateTime LastWriteTime = 0;  // of the module file; 0 when it was not found
  TDateTime CreationTime = 0;   // of the module file (its status change time here); 0 when not found
};

inline constexpr int32_t MaxRegisteredPlugins = 36;

// Filled from entry 0 on; entries stay until the process ends.
extern std::array<std::unique_ptr<TPluginRec>, MaxRegisteredPlugins> RegisteredPlugins;
// Entries in use.
extern int32_t RegisteredPluginCount;

// The plug-in entry point that receives the host's own debug lines.
using DebugInterceptProc = void(ZOR_STDCALL*)(const char* msg);

// Calls DebugIntercept(msg) of every registered plug-in whose module is loaded, in table order;
// modules not loaded, or without that export, are skipped silently.
void SendToDebugIntercepts(const std::string& msg);

// Registers a plug-in: logs the start, stores a new entry with the module file's times, logs the
// registration, confirms it in a message box, and counts it last (so its own two log lines reach
// only the plug-ins registered before it). When the table is full the registration is refused in
// a message box and nothing is stored; false then.
bool RegisterExternalPlugin(const std::string& ModuleName, const std::string& Description,
                            const std::string& ExtraInfo, const std::string& PluginName);

// The local date-time of a moment given in seconds since 1970.
TDateTime DateTimeFromUnixTime(int64_t seconds);

// Empties the table (tests; the host itself never unregisters).
void ClearRegisteredPlugins();

}  // namespace host
