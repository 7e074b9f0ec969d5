#pragma once
// The program zormake from start to exit: banner and usage, the switches, the registry value
// "installpath" with "zordlg.ini" and "ssltemplates/templates.cfg" below it, the choice of the
// input kind, the DDF compile reported on the console, and the listing beside the input.
//
// Exit code 0 only when the run did what was asked (also for the usage text); 1 when the input is
// missing, a switch is unknown or has a bad value, "-int" cannot be served, the DDF text had errors, the compile to INT failed, or any
// failure that no step handles (its message then goes to the error stream).
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compiler/DisplayObj.h"
#include "ddf/DLGDef.h"
#include "ddf/ScriptCompilerIntf.h"
#include "platform/filelock.h"
#include "zor/ZOR.h"

namespace compiler {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

extern const char* const kRegistryKeyPath;  // "Software\ZOR Dialogue Tool"
extern const char* const kConfigSection;    // "Global Config"
// The message of a run that an allocation failed.
extern const char* const kNotEnoughMemory;  // "Not enough memory ..."

void PrintBanner(std::ostream& Out);
void PrintUsage(std::ostream& Out);

class TZormake {
 public:
  // Console lines go to Out, the messages of failed runs to Err. Compiler is the bridge to the
  // script tool chain; it prints to its own console.
  TZormake(std::ostream& Out, std::ostream& Err, ddf::TScriptCompiler& Compiler);
  TZormake(const TZormake&) = delete;
  TZormake& operator=(const TZormake&) = delete;

  // One run; Arguments are the command line after the program name. Failures that no step
  // handles leave as exceptions.
  int Run(const std::vector<std::string>& Arguments);

  // Opens "ssltemplates/templates.cfg" below InstallFolder and resolves the script template of
  // TemplateName (default "Basic Dialogue"); reads the default output folders from ToolIni.
  void InitTemplates(const std::string& InstallFolder);

  std::string InstallPath;   // the registry value "installpath"; empty without one
  std::string TemplateName;  // "-template"
  std::string DdfFileName;   // the DDF text the grammar reads
  ddf::TDLGDef DdfGrammar;
  TDisplayObj Display;
  std::unique_ptr<zor::TZOR> ZorReader;  // only while a ".zor" input is read

 private:
  void PrintLine(const std::string& line);
  // The switch table, for the arguments from the second on; a switch's value is examined as a
  // switch in its own turn. The values are checked before.
  void ApplySwitches(const std::vector<std::string>& Arguments);
  // After a line that names a template: that a DDF input does not use it; empty for a ".zor".
  std::string DdfTemplateNote() const;
  // The install folder with the setting it comes from, for messages about what is looked for
  // in it.
  std::string SettingOrigin() const;
  // Registry, ini files and, with "-int", the compiler. False when the run must end here.
  bool Configure();
  // Runs the grammar on DdfFileName and saves the listing beside Input. The exit code.
  int CompileDdf(const std::string& Input);
  // Reads a ".zor" input and writes its DDF text; false when the run must end here.
  bool ReadZorInput(const std::string& Input);
  // Why the install folder of the registry value cannot serve a run that needs File of it: no
  // value, no such folder, or no such file in it; empty when the file is there.
  std::string InstallFileProblem(const std::string& File) const;

  std::ostream* out_;
  std::ostream* err_;
  ddf::TScriptCompiler* compiler_;
  bool compiledToInt_ = false;  // the last compile reached the scripts folder
  // The DDF model of a ".zor" input was made by its conversion: the compile runs no parse.
  bool modelPrepared_ = false;
  std::string ddfInput_;        // the input when it is a DDF text, empty for a ".zor"
  // A ".zor" run's locks, from writing its DDF text to its listing.
  std::optional<platform::FileLocks> runLocks_;
};

// What becomes of a run's memory when RunZormake returns: freed, or, for a program that ends
// right after, left to the system, which takes it back at once, where freeing the many small
// blocks of a large dialogue one by one takes a few milliseconds of its compile.
enum class TRunMemory { Free, LeftToTheSystem };

// main's work: a TZormake run whose uncaught failures end with their message on Err and
// exit code 1.
int RunZormake(const std::vector<std::string>& Arguments, std::ostream& Out, std::ostream& Err,
               ddf::TScriptCompiler& Compiler, TRunMemory Memory = TRunMemory::Free);

}  // namespace compiler
