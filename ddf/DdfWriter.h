#pragma once
// The writer of one parsed DDF text: the message file, then the script source filled from the
// script template. The node headers and node procedures pass through two temporary files with
// fixed names in the current folder ("temp_procnames.tmp", "temp_code.tmp"), so one run per
// folder at a time. A file that cannot be read or written raises platform::FileError; what was
// written up to then stays.
#include <cstdint>
#include <functional>
#include <string>

#include "ddf/DdfModel.h"

namespace ddf {

// What the writer needs of the grammar that ran it, without depending on the grammar class.
struct TWriterHost {
  // Stores an error found while writing at the source position it concerns, so that the user
  // sees it like a syntax error (OnError, listing, count).
  std::function<void(int32_t ErrorCode, TSourcePos Pos, const std::string& Data)> StoreError;
  // Appends the grammar's OutputStream to its ListStream and empties it.
  std::function<void()> CopyOutputToList;
};

// Error numbers the writer stores, after the grammar's own 0 to 86. Data names what is wrong.
enum TWriterErrorCode : int32_t {
  weNoTimedEvent = 87,  // Data: the DEFAULT_EVENT value
  weNoSkill = 88,       // Data: the skill check's name
};

extern const char* const kTempProcNamesFile;  // "temp_procnames.tmp"
extern const char* const kTempCodeFile;       // "temp_code.tmp"

class TDdfWriter {
 public:
  // Switches and settings; the program sets them from its command line and configuration.
  bool DebugNodes = false;        // "-debug_nodes": each node procedure names its node
  bool WriteMsgRefs = false;      // "-writeref": message comments in the node procedures
  bool DebugSkillChecks = false;  // "-debug_skillchecks": skill checks with debug lines
  bool DebugLocalVars = false;    // "-debug_local_vars": fills "##LOCALVARDEBUG##"
  bool CompileToInt = false;      // "-int": CompileScript runs on the saved script
  std::string HeadersPath;        // value of "##HEADERS_PATH##"
  // Compiles the saved script into the game's .int and moves it where it belongs. Installed by
  // the program; with CompileToInt set and no CompileScript nothing happens.
  std::function<void(const std::string& ScriptPath)> CompileScript;

  // The talk procedure code of the last run.
  std::string TalkProcText;

  // Writes the message file and the script source of the model.
  void WriteScriptAndMessages(const TDdfModel& Model, const TWriterHost& Host);

  // The texts of the single steps.
  static std::string BuildTalkProcText(const TDdfModel& Model);
  static std::string MessageFileText(const TDdfModel& Model);
  static std::string NodeHeadersText(const TDdfModel& Model);
  std::string NodeProcsText(const TDdfModel& Model) const;

  // The message text of a writer error number; empty for other numbers.
  static std::string ErrorText(int32_t ErrorCode, const std::string& Data);

 private:
  std::string SkillCheckProcsText(const TDdfModel& Model, const TWriterHost& Host) const;
  std::string LocalVarDebugText(const TDdfModel& Model) const;
  static std::string FirstTimedEventText(const TDdfModel& Model, const TWriterHost& Host);
};

}  // namespace ddf
