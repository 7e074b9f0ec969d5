// A plug-in built for the tests only. It binds the host interface the way a plug-in does, by name
// from the program that loaded it (it links nothing of the host), registers itself for the host's
// debug lines and records what reaches its DebugIntercept. The test program drives it through the
// "TestPlugin" exports below.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/callconv.h"
#include "platform/library.h"
#include "zor/SharedDLGData.h"

namespace {

using ShortString = uint8_t[256];

// The host's exports, as a plug-in declares them.
struct HostInterface {
  void(ZOR_STDCALL* GetProgramVer)(uint8_t* Result) = nullptr;
  zor::dialog_oldformat*(ZOR_STDCALL* GetDLG)() = nullptr;
  zor::dialog*(ZOR_STDCALL* GetDLGNew)() = nullptr;
  void(ZOR_STDCALL* SendDebugMSG)(const char* msg) = nullptr;
  void(ZOR_STDCALL* DoExternalRegister)(const char* ModuleName, const char* Description,
                                        const char* ExtraInfo, const uint8_t* PluginName) = nullptr;
  void(ZOR_STDCALL* HelpSystem)(void* Owner, const char* HelpFile, const char* Caption) = nullptr;
  void(ZOR_STDCALL* HelpSystemDeInit)() = nullptr;
};

HostInterface host;
std::vector<std::string> intercepted;
std::string described;  // the last text handed out by a Describe call

// Every name the host interface offers; the test reads how many of them the program exports.
const char* const kHostNames[] = {
    "GetCurrentNode", "SetCurrentNode",     "GetCurrentDLGName",  "GetPlayer",  "GetDLG",
    "GetDLGNew",      "GetSSLPath",         "GetMSGPath",         "SetOutputControl",
    "UnsetOutputControl", "ExecuteScriptLines", "SendDebugMSG", "GetProgramVer",
    "DoExternalRegister", "HelpSystem", "HelpSystemDeInit", "GetMainForm"};

template <typename Fn>
void Bind(const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(platform::FindProgramExport(name));
}

std::string Text(const zor::CountedText& text) { return std::string(text.View()); }

std::string Pointer(const void* p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", p);
  return buffer;
}

// This library's own file, as a plug-in names itself at registration.
std::string OwnFileName() { return platform::LibraryFileNameOf(reinterpret_cast<const void*>(&OwnFileName)); }

}  // namespace

// --- Plug-in entry point: the host's own debug lines.
ZOR_EXPORT void ZOR_STDCALL DebugIntercept(const char* msg) { intercepted.emplace_back(msg ? msg : ""); }

// --- Driven by the test program.

// Binds the host interface by name from the program; the number of host names the program exports.
ZOR_EXPORT int TestPluginBindHost() {
  int found = 0;
  for (const char* name : kHostNames) found += platform::FindProgramExport(name) ? 1 : 0;
  Bind("GetProgramVer", host.GetProgramVer);
  Bind("GetDLG", host.GetDLG);
  Bind("GetDLGNew", host.GetDLGNew);
  Bind("SendDebugMSG", host.SendDebugMSG);
  Bind("DoExternalRegister", host.DoExternalRegister);
  Bind("HelpSystem", host.HelpSystem);
  Bind("HelpSystemDeInit", host.HelpSystemDeInit);
  return found;
}

// Registers this library with the host under its own file name.
ZOR_EXPORT void TestPluginRegister(const char* description, const char* pluginName) {
  ShortString name{};
  const size_t length = std::min<size_t>(std::strlen(pluginName), 255);
  name[0] = static_cast<uint8_t>(length);
  std::memcpy(name + 1, pluginName, length);
  host.DoExternalRegister(OwnFileName().c_str(), description, "test extra info", name);
}

// Opens the host's help window for owner, as a plug-in's help button does, and closes them all.
ZOR_EXPORT void TestPluginHelp(void* owner, const char* helpFile, const char* caption) {
  host.HelpSystem(owner, helpFile, caption);
}
ZOR_EXPORT void TestPluginHelpDeInit() { host.HelpSystemDeInit(); }

// Forgets what was intercepted (a library may stay loaded between tests).
ZOR_EXPORT void TestPluginReset() { intercepted.clear(); }

ZOR_EXPORT void TestPluginSendDebug(const char* msg) { host.SendDebugMSG(msg); }

// What reached DebugIntercept so far, one message per line.
ZOR_EXPORT const char* TestPluginIntercepted() {
  described.clear();
  for (const std::string& msg : intercepted) described += msg + "\n";
  return described.c_str();
}

ZOR_EXPORT const char* TestPluginProgramVer() {
  ShortString version;
  std::memset(version, 0xAA, sizeof version);
  host.GetProgramVer(version);
  described = "length " + std::to_string(version[0]) + ": " +
              std::string(reinterpret_cast<const char*>(version + 1), version[0]);
  return described.c_str();
}

// The old-format snapshot as read in place, one line per record, and where the used entries end.
ZOR_EXPORT const char* TestPluginDescribeDLG() {
  const zor::dialog_oldformat* dlg = host.GetDLG();
  described = "dialog " + Text(dlg->NPCName) + " nodes " + std::to_string(dlg->NodeCount) + "\n";
  for (int32_t i = 0; i < dlg->NodeCount; ++i) {
    const zor::dlgnode_oldformat* node = dlg->Nodes[i];
    described += " node " + Text(node->Name) + "|" + Text(node->NPCText) + "|" + Text(node->NPCFemaleText) +
                 "|" + Text(node->Notes) + " options " + std::to_string(node->OptionCount) + "\n";
    for (int32_t j = 0; j < node->OptionCount; ++j) {
      const zor::option_oldformat* option = node->Options[j];
      described += "  option " + Text(option->PlayerText) + "|" + Text(option->LinkTo) + "|" +
                   std::to_string(option->Reserved) + "|" + std::to_string(option->Reaction) + "|" +
                   std::to_string(option->Gender) + "|" + std::to_string(option->Intelligence) + "|" +
                   Text(option->Notes) + "\n";
    }
    int32_t unused = 0;
    for (int32_t j = node->OptionCount; j < zor::MaxOptions; ++j) unused += node->Options[j] == nullptr;
    described += "  null options " + std::to_string(unused) + "\n";
  }
  int32_t unused = 0;
  for (int32_t i = dlg->NodeCount; i < zor::MaxNodes; ++i) unused += dlg->Nodes[i] == nullptr;
  described += "null nodes " + std::to_string(unused) + "\n";
  return described.c_str();
}

// The new-format snapshot: its own address, then the node records it points at and their names.
ZOR_EXPORT const char* TestPluginDescribeDLGNew() {
  const zor::dialog* dlg = host.GetDLGNew();
  described = "record " + Pointer(dlg) + " nodes " + std::to_string(dlg->NodeCount) + "\n";
  for (int32_t i = 0; i < dlg->NodeCount; ++i) {
    const zor::dlgnode* node = dlg->Nodes[i];
    described += " node " + Pointer(node) + " " + Text(node->Name) + " options " +
                 std::to_string(node->OptionCount) + " first link " +
                 (node->OptionCount > 0 ? Text(node->Options[0]->LinkTo) : std::string()) + "\n";
  }
  return described.c_str();
}
