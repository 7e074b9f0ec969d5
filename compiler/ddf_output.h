#pragma once
// The ZOR-to-DDF converter: turns the dialogue model into DDF text, saves it beside the dialogue
// file under the extension ".ddf" and hands back that file's name, which the program then
// compiles as DDF input; for the program it makes the DDF model of that text as well, so that the
// compile need not parse it. The module also keeps the output settings that the program fills
// before any input is read.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "ddf/DdfModel.h"
#include "platform/ini.h"
#include "zor/SharedDLGData.h"

namespace compiler {

// Settings of the DDF output, filled by the program from its command line and ini files.
struct TDdfOutputSettings {
  int32_t MsgStep = 10;            // gap between the start numbers of consecutive dialogue nodes
  std::string DefaultSSLPath;      // folder of the script output, at most 255 characters
  std::string DefaultMSGPath;      // folder of the message output, at most 255 characters
  std::string ScriptTemplatePath;  // script template written into the header, free of quotes
  // For the check of the dialogue's names against the macros of the template's headers: the
  // headers folder ("HeadersPath" of zordlg.ini) and the folder of the lists of the game's
  // header macros (the install folder).
  std::string HeadersPath;
  std::string HeaderListFolder;
  std::optional<platform::IniFile> ToolIni;       // "zordlg.ini"; only when the registry key opens
  std::optional<platform::IniFile> TemplatesCfg;  // "ssltemplates\templates.cfg"
};

// The one set of settings of the process; tests may assign a fresh one.
extern TDdfOutputSettings DdfOutputSettings;

// Writes the DDF text of dialogue next to dialogue.FileName (its extension replaced by ".ddf",
// or ".ddf" appended) and returns that name. The model is only read. The line about a skipped
// default start entry, and a warning about a default start condition that names no entry, go to
// console. Raises platform::FileError when the file cannot be written.
std::string ConvertDialogToDdf(const zor::TDialog& dialogue, std::ostream& console = std::cout);
// The same, and fills model (emptied for a new text, with the settings of its writer, as
// TDLGDef::BeginModel leaves it) while the text is written, as the DDF grammar fills it from that
// text. modelExact tells whether it is exactly that; when false (the grammar would report an
// error in the text), the text is to be compiled by a parse.
std::string ConvertDialogToDdf(const zor::TDialog& dialogue, std::ostream& console, ddf::TDdfModel& model,
                               bool& modelExact);

// "CHECK_FIELD_SKILL_SMALLGUNS" for 1 ... "CHECK_FIELD_SKILL_OUTDOORSMAN" for 18; empty otherwise.
std::string SkillNumberToField(int32_t skillNum);

// The condition expression of a start entry: each item's SSL in brackets, joined by " and " or
// " or " as its Link says (other links join without a blank); empty without items.
std::string StartConditionText(const zor::TStartCondition& entry);

}  // namespace compiler
