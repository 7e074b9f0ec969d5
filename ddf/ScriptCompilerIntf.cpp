#include "ddf/ScriptCompilerIntf.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ddf/DdfWriter.h"
#include "ddf/runprog.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

namespace ddf {

namespace {

const char* const kLibraryName = "ScriptCompiler.dll";
const char* const kPreprocessorName = "WCC.EXE";
const char* const kPreprocessed = "temp.ssl";
const char* const kCompiled = "temp.int";

// A name inside a folder given without its final separator; an empty folder means the root,
// as a path that begins with the separator does.
std::string InFolder(const std::string& folder, const std::string& name) {
  return platform::IncludeTrailingPathDelimiter(folder) + name;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(platform::NativePath(a), platform::NativePath(b), ec);
}

}  // namespace

void TScriptCompiler::PrintLine(const std::string& line) { *console_ << line << std::endl; }

std::string TScriptCompiler::PreprocessorPath() const { return InFolder(CompilerFolder, kPreprocessorName); }

bool TScriptCompiler::LoadScriptCompiler(const std::string& Folder) {
  CompilerFolder = Folder;
  const std::string file = InFolder(Folder, kLibraryName);
  platform::LibraryHandle library = platform::LoadLibraryFile(file);
  if (!library) {
    // What the latest load gives is what a compile may use.
    CompileFile_ = nullptr;
    GetLastErrorMessage_ = nullptr;
    // The line says what was tried: a file that is not there, or one the system would not load
    // (a library of another system or word size, one whose own libraries are missing), whose
    // reason names the file already.
    loadFailure_ =
        platform::FileExists(file) ? platform::WithoutFinalStop(platform::LastLibraryError()) : file + " not found";
    PrintLine("Compiler load failed, possibly looking from wrong directory. " + loadFailure_ + ".");
    return false;
  }
  library_ = library;
  CompileFile_ = platform::FindLibraryFunction<CompileFileProc>(library_, "CompileFile");
  GetLastErrorMessage_ =
      platform::FindLibraryFunction<GetLastErrorMessageProc>(library_, "GetLastErrorMessage");
  loadFailure_ = CompileFile_ ? "" : file + " has no export CompileFile";
  if (!CompileFile_) PrintLine("Compiler load failed: " + loadFailure_ + ".");
  return CompileFile_ != nullptr;
}

void TScriptCompiler::RunPreprocessor(const std::string& ScriptPath) {
  try {
    std::string program = PreprocessorPath();
    // The script path is one argument, whatever blanks it holds; the preprocessor opens it itself,
    // so it gets the path in the form this system opens.
    std::string script = platform::NativePath(ScriptPath);
    // A relative path that starts with '-' would be read as an option.
    if (!script.empty() && script[0] == '-') script = "./" + script;
    std::vector<std::string> parameters = {"/P", script, "/pc", std::string("/fo=") + kPreprocessed};
    RunExternalProgram("Open", program, parameters, "", ShowHidden, true);
  } catch (const std::exception& e) {
    platform::ShowMessageBox(
        platform::Format("[COMPILER]\r\nException occured:\r\n\r\n%s", {std::string(e.what())}),
        "Error", platform::MsgIcon::Error, platform::MsgButtons::Ok);
  }
}

bool TScriptCompiler::CompileScriptToInt(const std::string& ScriptPath) {
  // The tool chain's working files have fixed names: another run in this folder waits.
  const platform::FileLock tempFilesLock(kTempFilesLock);
  // Working files left by an earlier failed compile must not pass for this script's.
  platform::DeleteFile(kPreprocessed);
  platform::DeleteFile(kCompiled);
  lastFailure_.clear();
  RunPreprocessor(ScriptPath);
  if (!platform::FileExists(kPreprocessed)) {
    const std::string preprocessor = PreprocessorPath();
    lastFailure_ = "the preprocessor " + preprocessor +
                   (platform::FileExists(preprocessor) ? " wrote no " + std::string(kPreprocessed) : " was not found");
    return false;
  }
  if (!CompileFile_) {
    lastFailure_ = loadFailure_.empty() ? "no script compiler was loaded" : loadFailure_;
    return false;
  }
  if (CompileFile_(kPreprocessed) != 0) {
    if (GetLastErrorMessage_) {
      const char* text = GetLastErrorMessage_();
      PrintLine(std::string("Error while compiling: ") + (text ? text : ""));
    }
    return false;
  }
  // The earlier compiled script stays until a new one exists to replace it: a compiler that
  // reports success without writing "temp.int" fails the rename like a rename that fails.
  compiledBeside_ = false;
  try {
    if (platform::FileExists(kCompiled)) {
      platform::MoveFile(kCompiled, platform::ChangeFileExt(ScriptPath, ".int"));
      compiledBeside_ = true;
    }
  } catch (const platform::FileError&) {
    // reported below
  }
  if (!compiledBeside_) PrintLine("Error while renaming file!");
  platform::DeleteFile(kPreprocessed);
  return true;
}

bool TScriptCompiler::CompileIntoScriptsFolder(const std::string& ScriptPath) {
  // Only a compiled script of this run may replace the one in the scripts folder: after a failed
  // rename the file beside the script is an earlier one.
  if (!CompileScriptToInt(ScriptPath) || !compiledBeside_) return false;
  std::string compiled = platform::ChangeFileExt(ScriptPath, ".int");
  std::string target =
      InFolder(ScriptsFolder, platform::ChangeFileExt(platform::ExtractFileName(ScriptPath), ".int"));
  // A script saved in the scripts folder itself already has its compiled script in place. The
  // move replaces the earlier file in one step, so a failed move keeps it.
  if (!SameFile(compiled, target)) {
    try {
      platform::MoveFile(compiled, target);
    } catch (const platform::FileError& e) {
      lastFailure_ = "the compiled script was not moved to " + target + ": " + platform::WithoutFinalStop(e.what());
      return false;
    }
  }
  PrintLine("Output file: " + target);
  return true;
}

TScriptCompiler& ScriptCompiler() {
  static TScriptCompiler compiler;
  return compiler;
}

std::string& CompilerFolder() { return ScriptCompiler().CompilerFolder; }
std::string& ScriptsFolder() { return ScriptCompiler().ScriptsFolder; }
bool LoadScriptCompiler(const std::string& Folder) {
  return ScriptCompiler().LoadScriptCompiler(Folder);
}
void RunPreprocessor(const std::string& ScriptPath) { ScriptCompiler().RunPreprocessor(ScriptPath); }
bool CompileScriptToInt(const std::string& ScriptPath) {
  return ScriptCompiler().CompileScriptToInt(ScriptPath);
}
bool CompileIntoScriptsFolder(const std::string& ScriptPath) {
  return ScriptCompiler().CompileIntoScriptsFolder(ScriptPath);
}

}  // namespace ddf
