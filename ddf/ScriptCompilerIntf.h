#pragma once
// The bridge to the game's script tool chain: the preprocessor "WCC.EXE" and the compiler library
// "ScriptCompiler.dll", both in the compiler folder. A compile works through the fixed files
// "temp.ssl" and "temp.int" in the current folder, which the tool chain expects; it holds the
// folder's lock of temporary files meanwhile, so compiles sharing a folder take their turns.
#include <cstdint>
#include <iostream>
#include <string>

#include "platform/library.h"

namespace ddf {

// The library's exports, as the tool chain defines them.
using CompileFileProc = int32_t(ZOR_STDCALL*)(const char* FileName);  // 0: success
using GetLastErrorMessageProc = const char*(ZOR_STDCALL*)();

class TScriptCompiler {
 public:
  // Console lines go to `console`, one line per write.
  explicit TScriptCompiler(std::ostream& console = std::cout) : console_(&console) {}

  std::string CompilerFolder;  // folder of the library and the preprocessor, no trailing separator
  std::string ScriptsFolder;   // the game's scripts folder, where the compiled script goes

  // Loads Folder's "ScriptCompiler.dll" and looks up its exports. True when the library loaded and
  // has `CompileFile`. A load failure prints its console line; the library is never released.
  bool LoadScriptCompiler(const std::string& Folder);
  // Runs the compiler folder's "WCC.EXE" on ScriptPath into "temp.ssl" and waits for it. A
  // failure to start it is silent (no "temp.ssl" then tells it); an exception is shown in a box.
  void RunPreprocessor(const std::string& ScriptPath);
  // Preprocesses and compiles ScriptPath. True when the compiler reported success and wrote
  // "temp.int"; that file then replaces the one beside ScriptPath with the extension ".int",
  // unless the rename fails ("Error while renaming file!"). An earlier ".int" is kept until then.
  bool CompileScriptToInt(const std::string& ScriptPath);
  // Compiles ScriptPath and moves the compiled script into ScriptsFolder, printing "Output file: "
  // and its path. True when the compiled script reached ScriptsFolder.
  bool CompileIntoScriptsFolder(const std::string& ScriptPath);

  bool HasCompiler() const { return CompileFile_ != nullptr; }
  // The preprocessor that a compile starts: "WCC.EXE" in CompilerFolder.
  std::string PreprocessorPath() const;
  // Why the last compile gave no compiled script where the bridge prints nothing: the
  // preprocessor's missing output, the library that did not load, the move into ScriptsFolder
  // that failed. Empty otherwise.
  const std::string& LastFailure() const { return lastFailure_; }

 private:
  void PrintLine(const std::string& line);

  std::ostream* console_;
  platform::LibraryHandle library_ = nullptr;
  CompileFileProc CompileFile_ = nullptr;
  GetLastErrorMessageProc GetLastErrorMessage_ = nullptr;
  bool compiledBeside_ = false;  // the last compile's "temp.int" got its name beside the script
  std::string loadFailure_;      // what the last load tried and why it gave no compiler
  std::string lastFailure_;      // see LastFailure
};

// The process-wide bridge that the program configures and the writer uses.
TScriptCompiler& ScriptCompiler();
std::string& CompilerFolder();
std::string& ScriptsFolder();
bool LoadScriptCompiler(const std::string& Folder);
void RunPreprocessor(const std::string& ScriptPath);
bool CompileScriptToInt(const std::string& ScriptPath);
bool CompileIntoScriptsFolder(const std::string& ScriptPath);

}  // namespace ddf
