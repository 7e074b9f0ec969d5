#pragma once
// The settings that the conversion of a ZOR dialogue into DDF text reads. The program fills them
// from its command line and configuration before any input is read.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ini.h"

namespace compiler {

struct TDdfOutputSettings {
  int32_t MsgStep = 10;            // "-msgstep": step of the message numbers from node to node
  std::string DefaultSSLPath;      // "Global Config" / "DefaultSSLPath", at most 255 characters
  std::string DefaultMSGPath;      // "Global Config" / "DefaultMSGPath", at most 255 characters
  std::string ScriptTemplatePath;  // install folder + the template's file name, quotes removed
  std::optional<platform::IniFile> ToolIni;       // "zordlg.ini"; only when the registry key opens
  std::optional<platform::IniFile> TemplatesCfg;  // "ssltemplates/templates.cfg"
};

// The process-wide settings.
inline TDdfOutputSettings& DdfOutput() {
  static TDdfOutputSettings settings;
  return settings;
}

}  // namespace compiler
