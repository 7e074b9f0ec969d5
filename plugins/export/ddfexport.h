#pragma once
// The export of the editor's dialogue for the game: the settings dialog, the DDF text in the
// older dialect beside the dialogue file, the per-NPC settings in "export.cfg" and, unless the
// user turned it off, the compile of that text into the message file and the script source.
#include <cstdint>
#include <string>
#include <vector>

#include "zor/SharedDLGData.h"

namespace osprey {

// The settings file below the editor's base folder.
extern const char* const kExportCfgFile;  // "export.cfg"

// The values of one export, as the user confirmed them.
struct TExportValues {
  std::string SSLOutputName, MSGOutputName, ScriptTemplate;  // double quotes removed
  std::string NPCName, Description, Location, ScriptID;
  std::string Unknown, Known, Detailed;
  std::string DefaultNode;     // the text of the start-node choice
  int32_t MsgIncrement = 10;   // 0: each node advances by its option count + 1
  bool ProcessDDF = true;
};

// The DDF text of the dialogue, one entry per line. platform::TextError when a text cannot be
// written, or two node names are one in the script or meet a word it keeps (ddf::TScriptNames).
std::vector<std::string> BuildDdfLines(const zor::dialog_oldformat& dlg, const TExportValues& values);

// One option line; the reaction word of a value outside 0 to 2 is that of the option written
// before (kept while the library stays loaded). FormatError when the line cannot be formatted.
std::string OptionLine(const zor::option_oldformat& opt);
// A text of the dialogue as it stands between DDF quotes: escaped, with a variable written
// ${name} joined into it (the quoted text closed before it and reopened after it).
std::string JoinVariables(const std::string& text);

// RunPlugin's work: the whole export for the editor's base folder.
void RunExport(const std::string& basepath);

}  // namespace osprey
