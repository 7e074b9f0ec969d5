#pragma once
// Windows only: the host functions that a plug-in imports from the editor's module "zordlg.exe",
// declared as the editor exports them. A plug-in links the import library made from
// host/zordlg.def; only the functions that its code calls are imported, and the system binds them
// when the editor loads the library. In a test host that links host/ they are its own functions.
#include <cstdint>

#include "platform/callconv.h"
#include "zor/SharedDLGData.h"

extern "C" {
zor::dialog* ZOR_STDCALL GetDLGNew();
zor::dialog_oldformat* ZOR_STDCALL GetDLG();
zor::PlayerChar* ZOR_STDCALL GetPlayer();
void ZOR_STDCALL GetCurrentNode(uint8_t* Result);
void ZOR_STDCALL SetCurrentNode(const uint8_t* NodeName);
void ZOR_STDCALL GetCurrentDLGName(const char** DLGName);
void ZOR_STDCALL GetSSLPath(uint8_t* Result);
void ZOR_STDCALL GetMSGPath(uint8_t* Result);
void ZOR_STDCALL GetProgramVer(uint8_t* Result);
void ZOR_STDCALL ExecuteScriptLines(const char* Lines);
void ZOR_STDCALL SendDebugMSG(const char* msg);
void ZOR_STDCALL DoExternalRegister(const char* ModuleName, const char* Description, const char* ExtraInfo,
                                    const uint8_t* PluginName);
void ZOR_STDCALL HelpSystemDeInit();
}

namespace pluginfunc {
using ::DoExternalRegister;
using ::ExecuteScriptLines;
using ::GetCurrentDLGName;
using ::GetCurrentNode;
using ::GetDLG;
using ::GetDLGNew;
using ::GetMSGPath;
using ::GetPlayer;
using ::GetProgramVer;
using ::GetSSLPath;
using ::HelpSystemDeInit;
using ::SendDebugMSG;
using ::SetCurrentNode;
}  // namespace pluginfunc
