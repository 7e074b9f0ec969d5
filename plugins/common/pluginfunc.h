#pragma once
// The plug-in side of the library boundary, shared by the plug-ins: the entry points that the
// editor calls (their names and signatures), SetApplicationHandle, and the host functions that a
// plug-in imports from the editor, bound by name from the program that loaded the plug-in.
//
// A plug-in is a shared library built with zor_plugin() (plugins/CMakeLists.txt), which exports
// only what is marked ZOR_EXPORT. It defines the four entry points every plug-in has and those
// optional ones it implements, with exactly the signatures below:
//   ZOR_EXPORT void ZOR_STDCALL GetPluginName(uint8_t* Result) { pluginfunc::StoreShortString(Result, "Name"); }
//   ZOR_EXPORT void ZOR_STDCALL SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
//     pluginfunc::SetApplicationHandle(AppHandle, HostSkinManager);
//   }
// Results of the query entry points are length-prefixed strings in the caller's 256-byte buffer;
// `basepath` is one too and is copied at once (ShortStringText). Dialogue records from GetDLGNew
// and GetDLG belong to the host: read them in place, copy their texts into own strings, and never
// keep, change or release a zor::CountedText of them (no memory manager is shared).
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/callconv.h"
#include "platform/shortstring.h"
#include "ui/boundary.h"
#include "ui/forms.h"
#include "zor/SharedDLGData.h"

namespace pluginfunc {

using platform::ShortStringText;
using platform::StoreShortString;

// --- Entry points, as the editor calls them.
using RunPluginProc = void(ZOR_STDCALL*)(const uint8_t* basepath);
using GetPluginNameProc = void(ZOR_STDCALL*)(uint8_t* Result);
using GetPluginDescriptionProc = void(ZOR_STDCALL*)(uint8_t* Result);
using CanAddToMenuProc = bool(ZOR_STDCALL*)();
using GetInterfaceVersionProc = void(ZOR_STDCALL*)(uint8_t* Result);
using SetApplicationHandleProc = void(ZOR_STDCALL*)(ui::WindowHandle AppHandle, void* HostSkinManager);
using GetKeyShortCutProc = void(ZOR_STDCALL*)(uint8_t* Result);
using PluginUpdateProc = void(ZOR_STDCALL*)();
using PluginCloseProc = void(ZOR_STDCALL*)();
using PluginConfigProc = void(ZOR_STDCALL*)(const uint8_t* basepath);
using DebugInterceptProc = void(ZOR_STDCALL*)(const char* msg);

// The entry points that every plug-in exports.
inline constexpr const char* kRequiredEntryPoints[] = {"RunPlugin", "GetPluginName", "GetPluginDescription",
                                                       "CanAddToMenu"};
// Those a plug-in exports only when it implements them.
inline constexpr const char* kOptionalEntryPoints[] = {"GetInterfaceVersion", "SetApplicationHandle",
                                                       "GetKeyShortCut",      "PluginUpdate",
                                                       "PluginClose",         "PluginConfig",
                                                       "DebugIntercept"};

// Binds the library's windows to the editor's application window and skin: every form the
// library creates from now on belongs to AppHandle and is drawn with HostSkinManager, which is
// kept as it is and never touched. Reports no failure.
void SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager);

// The file below the editor's base folder: basepath + "\plugins\" + fileName, no separator added.
std::string PluginFile(const std::string& basepath, const std::string& fileName);

}  // namespace pluginfunc

// --- Host functions. On POSIX they are bound by name from the program on first use; calling one
// that the program does not export raises platform::PlatformError naming it (where the editor's
// loader would have refused the library). On Windows they are the imports from "zordlg.exe"
// themselves (hostimports_win.h), which the system binds when the editor loads the library.
#if defined(_WIN32)
#include "plugins/common/hostimports_win.h"
#else
namespace pluginfunc {

zor::dialog* GetDLGNew();
zor::dialog_oldformat* GetDLG();
zor::PlayerChar* GetPlayer();
void GetCurrentNode(uint8_t* Result);
void SetCurrentNode(const uint8_t* NodeName);
void GetCurrentDLGName(const char** DLGName);
void GetSSLPath(uint8_t* Result);
void GetMSGPath(uint8_t* Result);
void GetProgramVer(uint8_t* Result);
void ExecuteScriptLines(const char* Lines);
void SendDebugMSG(const char* msg);
void DoExternalRegister(const char* ModuleName, const char* Description, const char* ExtraInfo,
                        const uint8_t* PluginName);
void HelpSystemDeInit();

}  // namespace pluginfunc
#endif

namespace pluginfunc {

// The same for a length-prefixed result, as text.
std::string HostText(void(ZOR_STDCALL* get)(uint8_t* Result));

// True when the program offers every host function named; otherwise a message box under
// caption names those it lacks, and false.
bool HostOffers(const std::string& caption, std::initializer_list<const char*> imports);

// An entry point's body, run so that no exception leaves the library (ui::AtBoundary), and only
// when the program offers the plug-in's imports: where the editor's loader would have refused the
// library, the entry point reports what is missing and returns.
//   ZOR_EXPORT void ZOR_STDCALL RunPlugin(const uint8_t* basepath) {
//     pluginfunc::EntryPoint("My_Plugin", {"GetDLGNew"}, [&] { Run(basepath); });
//   }
template <class Body>
void EntryPoint(const std::string& caption, std::initializer_list<const char*> imports, Body&& body) {
  ui::AtBoundary(caption, [&] {
    if (HostOffers(caption, imports)) body();
  });
}

}  // namespace pluginfunc
