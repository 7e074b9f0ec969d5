#include "plugins/common/pluginfunc.h"

#include "platform/errors.h"
#include "platform/library.h"

namespace pluginfunc {

namespace {

// The program's export of that name as a function of type Fn, looked up once.
template <typename Fn>
Fn Import(const char* name) {
  auto fn = reinterpret_cast<Fn>(platform::FindProgramExport(name));
  if (!fn) throw platform::PlatformError(std::string("The host program offers no function ") + name + ".");
  return fn;
}

// name##Import(): the host function `name` of the function type given after the name.
#define ZOR_IMPORT(name, ...)                  \
  auto name##Import() {                        \
    using Fn = __VA_ARGS__;                    \
    static const Fn fn = Import<Fn>(#name);    \
    return fn;                                 \
  }

ZOR_IMPORT(GetDLGNew, zor::dialog*(ZOR_STDCALL*)())
ZOR_IMPORT(GetDLG, zor::dialog_oldformat*(ZOR_STDCALL*)())
ZOR_IMPORT(GetPlayer, zor::PlayerChar*(ZOR_STDCALL*)())
ZOR_IMPORT(GetCurrentNode, void(ZOR_STDCALL*)(uint8_t*))
ZOR_IMPORT(SetCurrentNode, void(ZOR_STDCALL*)(const uint8_t*))
ZOR_IMPORT(GetCurrentDLGName, void(ZOR_STDCALL*)(const char**))
ZOR_IMPORT(GetSSLPath, void(ZOR_STDCALL*)(uint8_t*))
ZOR_IMPORT(GetMSGPath, void(ZOR_STDCALL*)(uint8_t*))
ZOR_IMPORT(GetProgramVer, void(ZOR_STDCALL*)(uint8_t*))
ZOR_IMPORT(ExecuteScriptLines, void(ZOR_STDCALL*)(const char*))
ZOR_IMPORT(SendDebugMSG, void(ZOR_STDCALL*)(const char*))
ZOR_IMPORT(DoExternalRegister, void(ZOR_STDCALL*)(const char*, const char*, const char*, const uint8_t*))
ZOR_IMPORT(HelpSystemDeInit, void(ZOR_STDCALL*)())
#undef ZOR_IMPORT

}  // namespace

void SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
  ui::App().OwnerHandle = AppHandle;
  ui::App().HostSkinManager = HostSkinManager;
}

std::string PluginFile(const std::string& basepath, const std::string& fileName) {
  return basepath + "\\plugins\\" + fileName;
}

zor::dialog* GetDLGNew() { return GetDLGNewImport()(); }
zor::dialog_oldformat* GetDLG() { return GetDLGImport()(); }
zor::PlayerChar* GetPlayer() { return GetPlayerImport()(); }
void GetCurrentNode(uint8_t* Result) { GetCurrentNodeImport()(Result); }
void SetCurrentNode(const uint8_t* NodeName) { SetCurrentNodeImport()(NodeName); }
void GetCurrentDLGName(const char** DLGName) { GetCurrentDLGNameImport()(DLGName); }
void GetSSLPath(uint8_t* Result) { GetSSLPathImport()(Result); }
void GetMSGPath(uint8_t* Result) { GetMSGPathImport()(Result); }
void GetProgramVer(uint8_t* Result) { GetProgramVerImport()(Result); }
void ExecuteScriptLines(const char* Lines) { ExecuteScriptLinesImport()(Lines); }
void SendDebugMSG(const char* msg) { SendDebugMSGImport()(msg); }
void DoExternalRegister(const char* ModuleName, const char* Description, const char* ExtraInfo,
                        const uint8_t* PluginName) {
  DoExternalRegisterImport()(ModuleName, Description, ExtraInfo, PluginName);
}
void HelpSystemDeInit() { HelpSystemDeInitImport()(); }

bool HostOffers(const std::string& caption, std::initializer_list<const char*> imports) {
  std::string missing;
  for (const char* name : imports) {
    if (platform::FindProgramExport(name)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  if (missing.empty()) return true;
  ui::ReportFailure(caption, "The host program offers no function " + missing + ".");
  return false;
}

std::string HostText(void (*get)(uint8_t* Result)) {
  uint8_t buffer[platform::kShortStringSize] = {};
  get(buffer);
  return ShortStringText(buffer);
}

}  // namespace pluginfunc
