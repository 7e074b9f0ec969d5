#include "compiler/zormake_run.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>

#include "compiler/ddf_output.h"
#include "host/debuglog.h"
#include "host/zormain.h"
#include "zor/condcheck.h"
#include "zor/SharedDLGData.h"
#include "ddf/DdfWriter.h"
#include "ddf/HeaderMacros.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/exepath.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace compiler {

const char* const kRegistryKeyPath = "Software\\ZOR Dialogue Tool";
const char* const kConfigSection = "Global Config";
const char* const kNotEnoughMemory =
    "Not enough memory to finish the compile; the message file and the script were not replaced.";

namespace {

const char* const kDefaultTemplate = "Basic Dialogue";
// Where the Windows tool writes "\" between a folder and a name: the system's separator, so that
// the paths it prints are those of the system ('\' on Windows).
const std::string kSep(1, platform::kPathDelimiter);
constexpr size_t kMaxDefaultPath = 255;

const char* const kUsage[] = {
    "Usage: zormake.exe <ddfname> [switches]",
    "",
    "Valid compiler switches:",
    "",
    "-writeref              Write MSG text entries to the SSL script",
    "",
    "-debug_nodes           Insert debug message containing node name to",
    "                       the beginning of each node",
    "",
    "-debug_local_vars      Debug dump local variable values in talk_p_proc",
    "",
    "-debug_skillchecks     Insert debug information to skillchecks",
    "",
    "-int                   Compiles output file to INT",
    "",
    "-msgstep               Set step to increase MSG ID on each node",
    "                       default=10",
};

// Anything of that name, file or not: what is there but cannot serve is told by its reader.
bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(platform::NativePath(path), ec);
}

std::string RemoveQuotes(const std::string& text) { return platform::ReplaceAll(text, "\"", ""); }

// The switches the program knows, with what follows a switch that takes a value.
struct TSwitch {
  const char* name;
  const char* value;  // nullptr: none
};
const TSwitch kSwitches[] = {
    {"-writeref", nullptr},         {"-debug_nodes", nullptr}, {"-debug_local_vars", nullptr},
    {"-debug_skillchecks", nullptr}, {"-int", nullptr},         {"-msgstep", "<n>"},
    {"-template", "<name>"},
};

const TSwitch* FindSwitch(const std::string& arg) {
  for (const TSwitch& s : kSwitches)
    if (arg == s.name) return &s;
  return nullptr;
}

// The first argument from the second on that is neither a switch nor the value of the switch
// before it; empty when there is none.
std::string UnknownSwitch(const std::vector<std::string>& Arguments) {
  bool isValue = false;
  for (size_t i = 1; i < Arguments.size(); ++i) {
    const TSwitch* known = FindSwitch(Arguments[i]);
    if (!known && !isValue) return Arguments[i];
    isValue = known && known->value;
  }
  return "";
}

// The value of the first "-msgstep" that is no whole number, with the reason; empty when each is
// one. Checked before any switch is announced, so that a run that ends for it announces nothing.
std::string BadMsgstep(const std::vector<std::string>& Arguments) {
  for (size_t i = 1; i < Arguments.size(); ++i) {
    if (Arguments[i] != "-msgstep") continue;
    try {
      platform::StrToInt(i + 1 < Arguments.size() ? Arguments[i + 1] : std::string());
    } catch (const platform::ConvertError& e) {
      return e.what();
    }
  }
  return "";
}

std::string SwitchList() {
  std::string list;
  for (const TSwitch& s : kSwitches)
    list += std::string(list.empty() ? "" : ", ") + s.name + (s.value ? std::string(" ") + s.value : "");
  return list;
}

}  // namespace

void PrintBanner(std::ostream& Out) {
  Out << "ZOR Dialogue tool Commandline Compiler" << std::endl;
  Out << std::string(57, '-') << std::endl;
}

void PrintUsage(std::ostream& Out) {
  for (const char* line : kUsage) Out << line << std::endl;
}

TZormake::TZormake(std::ostream& Out, std::ostream& Err, ddf::TScriptCompiler& Compiler)
    : Display(DdfGrammar, Out), out_(&Out), err_(&Err), compiler_(&Compiler) {}

void TZormake::PrintLine(const std::string& line) { *out_ << line << std::endl; }

int TZormake::Run(const std::vector<std::string>& Arguments) {
  // The converter and the DDF writer both check names against the headers' macros: one reading
  // of the headers (or of the lists of their names) serves the run.
  const ddf::THeaderMacroRun headerMacros;
  DdfGrammar.Writer.CompileToInt = false;
  DdfGrammar.Writer.NamesChecked = false;
  PrintBanner(*out_);
  if (Arguments.empty()) {
    PrintUsage(*out_);
    return kExitDone;
  }
  const std::string& input = Arguments[0];
  if (!platform::FileExists(input)) {
    PrintLine("File: " + input + " not found.");
    return kExitFailed;
  }
  DdfOutputSettings = TDdfOutputSettings{};
  // A switch that is not taken as written would leave undone what it asks for, unseen.
  if (const std::string unknown = UnknownSwitch(Arguments); !unknown.empty()) {
    *err_ << "Unknown switch \"" << unknown << "\" (switches are written exactly so, in lower case): "
          << "nothing was compiled. The switches are " << SwitchList() << "." << std::endl;
    return kExitFailed;
  }
  if (const std::string bad = BadMsgstep(Arguments); !bad.empty()) {
    *err_ << "Bad value of -msgstep: " << bad << "; nothing was compiled (-msgstep takes a whole number, "
          << "such as -msgstep 10)." << std::endl;
    return kExitFailed;
  }
  // A DDF text names its own template in its header; what selects one here serves ".zor" inputs.
  ddfInput_ = platform::ExtractFileExt(input) == ".zor" ? "" : input;
  ApplySwitches(Arguments);
  if (!Configure()) return kExitFailed;
  // The name check reads the macros of the headers at HeadersPath, or else the lists of their
  // names that ship in the install folder; a run without one finds them beside the program.
  std::string lists = InstallPath;
  if (lists.empty() || !platform::FileExists(platform::JoinPath(lists, ddf::kObjectMacroList)))
    lists = platform::ExecutableFolder();
  DdfGrammar.Writer.HeaderListFolder = DdfOutputSettings.HeaderListFolder = lists;

  if (platform::ExtractFileExt(input) == ".zor") {
    if (!ReadZorInput(input)) return kExitFailed;
  } else {
    DdfFileName = input;
  }
  return CompileDdf(input);
}

void TZormake::ApplySwitches(const std::vector<std::string>& Arguments) {
  ddf::TDdfWriter& writer = DdfGrammar.Writer;
  for (size_t i = 1; i < Arguments.size(); ++i) {
    const std::string& arg = Arguments[i];
    // A switch's value is the next argument, or the empty text after the last one.
    const std::string value = i + 1 < Arguments.size() ? Arguments[i + 1] : std::string();
    if (arg == "-int") {
      writer.CompileToInt = true;
    } else if (arg == "-writeref") {
      writer.WriteMsgRefs = true;
      PrintLine("Inserting msg references to script.");
    } else if (arg == "-msgstep") {
      PrintLine("Setting ID step to " + value);
      DdfOutputSettings.MsgStep = platform::StrToInt(value);
    } else if (arg == "-debug_nodes") {
      writer.DebugNodes = true;
      PrintLine("Inserting node name on each node.");
    } else if (arg == "-template") {
      TemplateName = value;
      PrintLine("Using script template \"" + TemplateName + "\"" + DdfTemplateNote());
    } else if (arg == "-debug_skillchecks") {
      writer.DebugSkillChecks = true;
      PrintLine("Generating debug messages for skill checks.");
    } else if (arg == "-debug_local_vars") {
      writer.DebugLocalVars = true;
      PrintLine("Inserting local var debug info on dialogue start.");
    }
  }
}

std::string TZormake::DdfTemplateNote() const {
  if (ddfInput_.empty()) return "";
  return " (not used: the DDF text " + ddfInput_ + " names its own template)";
}

bool TZormake::Configure() {
  ddf::TDdfWriter& writer = DdfGrammar.Writer;
  std::optional<platform::RegistryKey> key = platform::RegistryKey::OpenExisting(kRegistryKeyPath);
  if (!key) {
    // Without the key there is no install folder: a DDF text still compiles through the template
    // its header names, but no compiler can be loaded.
    if (writer.CompileToInt) {
      *err_ << "Cannot compile to INT: the registry key " << kRegistryKeyPath
            << " is missing, so no install folder with the script compiler is known." << std::endl;
      return false;
    }
    return true;
  }
  InstallPath = key->ReadString("installpath");
  platform::IniFile& toolIni = DdfOutputSettings.ToolIni.emplace(InstallPath + kSep + "zordlg.ini");
  host::ProgramIni = toolIni;
  zor::OpenConditionsIni(InstallPath);
  writer.HeadersPath = toolIni.ReadString(kConfigSection, "HeadersPath", "");
  DdfOutputSettings.HeadersPath = writer.HeadersPath;
  compiler_->ScriptsFolder =
      toolIni.ReadString(kConfigSection, "FO2Basepath", "") + kSep + "data" + kSep + "scripts";
  InitTemplates(InstallPath);

  if (writer.CompileToInt) {
    PrintLine("Compiling script after conversion.");
    const std::string compilerFolder = InstallPath + kSep + "plugins";
    const bool loaded = compiler_->LoadScriptCompiler(compilerFolder);
    // The preprocessor is started only at the compile, after the outputs are written: a missing
    // one is named now, while the configuration is what the user reads.
    const std::string preprocessor = compiler_->PreprocessorPath();
    const bool preprocessorFound = platform::FileExists(preprocessor);
    if (!preprocessorFound) PrintLine("Preprocessor not found: " + preprocessor + ".");
    if (!loaded || !preprocessorFound)
      PrintLine("The script tool chain is looked for in the plugins folder of the install folder " +
                SettingOrigin() + ".");
    if (!platform::DirectoryExists(compiler_->ScriptsFolder))
      PrintLine("Scripts folder not found: " + compiler_->ScriptsFolder + ", made of FO2Basepath in section [" +
                kConfigSection + "] of " + toolIni.FileName() + ".");
    writer.HeadersPath = toolIni.ReadString(kConfigSection, "HeadersPath", "");
    if (writer.HeadersPath.empty()) {
      PrintLine("Header configuration invalid! -int needs HeadersPath, the folder of the game's headers, in "
                "section [" + std::string(kConfigSection) + "] of " + toolIni.FileName() + ".");
      if (const std::string problem = InstallFileProblem("zordlg.ini"); !problem.empty())
        *err_ << "HeadersPath is read from zordlg.ini: " << problem << "." << std::endl;
      return false;
    }
    PrintLine("Headers configured at " + writer.HeadersPath);
  }
  return true;
}

std::string TZormake::SettingOrigin() const {
  return InstallPath + " (registry key " + kRegistryKeyPath + ", value installpath)";
}

std::string TZormake::InstallFileProblem(const std::string& File) const {
  const std::string value = std::string("(registry key ") + kRegistryKeyPath + ", value installpath)";
  if (InstallPath.empty()) return "no install folder is configured " + value;
  if (!platform::DirectoryExists(InstallPath)) return "the install folder " + InstallPath + " " + value + " does not exist";
  if (!platform::FileExists(InstallPath + kSep + File))
    return "the install folder " + InstallPath + " " + value + " holds no " + File;
  return "";
}

void TZormake::InitTemplates(const std::string& InstallFolder) {
  TDdfOutputSettings& settings = DdfOutputSettings;
  const platform::IniFile& templates = settings.TemplatesCfg.emplace(
      InstallFolder + kSep + "ssltemplates" + kSep + "templates.cfg");
  // Without a tool ini (no registry key) there are no default folders.
  const platform::IniFile toolIni = settings.ToolIni.value_or(platform::IniFile());
  settings.DefaultSSLPath =
      toolIni.ReadString(kConfigSection, "DefaultSSLPath", "").substr(0, kMaxDefaultPath);
  settings.DefaultMSGPath =
      toolIni.ReadString(kConfigSection, "DefaultMSGPath", "").substr(0, kMaxDefaultPath);
  const std::string section = TemplateName.empty() ? kDefaultTemplate : TemplateName;
  settings.ScriptTemplatePath = InstallFolder + kSep + templates.ReadString(section, "filename", "");
  PrintLine("INIT: Template=" + settings.ScriptTemplatePath + DdfTemplateNote());
  settings.ScriptTemplatePath = RemoveQuotes(settings.ScriptTemplatePath);
}

bool TZormake::ReadZorInput(const std::string& Input) {
  // Conditions are built from the install folder's conditions.ini while the file is read; without
  // it every condition would silently come out empty. The output folders come from zordlg.ini:
  // without it the files would go elsewhere unseen. A value that names a folder without them is
  // told from a missing value.
  for (const char* file : {"zordlg.ini", "conditions.ini"}) {
    std::string problem = InstallFileProblem(file);
    if (problem.empty() && !zor::ConditionsIni) problem = "conditions.ini is not open";
    if (!problem.empty()) {
      *err_ << "Cannot read the ZOR dialogue " << Input << ": " << problem << "." << std::endl;
      return false;
    }
  }
  // The converted text names the template; without one the run could only end at reading the
  // install folder as a template, which says nothing of the template's name.
  const std::string templateName = TemplateName.empty() ? kDefaultTemplate : TemplateName;
  const platform::IniFile* templates = DdfOutputSettings.TemplatesCfg ? &*DdfOutputSettings.TemplatesCfg : nullptr;
  if (!templates || templates->ReadString(templateName, "filename", "").empty()) {
    *err_ << "Cannot convert the ZOR dialogue " << Input << ": the script template \"" << templateName
          << "\" has no \"filename\" in "
          << (templates ? templates->FileName() : InstallPath + kSep + "ssltemplates" + kSep + "templates.cfg")
          << "." << std::endl;
    return false;
  }
  // The reader reports to the host's debug log and hands script lines to the host, which in
  // zormake has no script engine and says so for each line.
  zor::DebugLogHook = [](const std::string& Text, const std::string& Sender) {
    host::DebugLog(Text, Sender);
  };
  zor::ScriptLinesHook = [](const std::string& Text) { host::RunScriptLines(Text); };

  ZorReader = std::make_unique<zor::TZOR>();
  // The reader's errors are shown as the DDF compile shows its own, so that the user can mend
  // the file; no DDF text is written from a dialogue that was not read completely.
  TDisplayObj zorDisplay(*ZorReader, *out_);
  ZorReader->OnError = [&zorDisplay](ddf::TCocoRGrammar* Sender, const ddf::TCocoError& Error) {
    zorDisplay.ShowParseError(Sender, Error);
  };
  ZorReader->OnErrorLimit = [&zorDisplay](ddf::TCocoRGrammar* Sender) { zorDisplay.ShowErrorLimit(Sender); };
  ZorReader->OnCustomError = [&zorDisplay](ddf::TCocoRGrammar* Sender, int32_t ErrorCode,
                                           const std::string& Data) {
    return zorDisplay.CustomErrorText(Sender, ErrorCode, Data);
  };
  // What the DDF text could not carry is reported here, at its place in the file the user wrote,
  // rather than by the DDF compile at a line of the converted text.
  ZorReader->CheckDdfFit = true;
  ZorReader->SourceFileName = Input;
  ZorReader->Execute();
  if (!ZorReader->Successful()) {
    PrintLine("ERROR?");
    return false;
  }
  if (const ddf::TSymbolPosition& at = ZorReader->UnreadFrom; at.Line != 0) {
    // The editor wrote the file: what was read is taken, but what follows must not go unseen.
    PrintLine("Warning: " + ddf::TCocoRGrammar::SectionExpectedText(ZorReader->UnreadToken) + " at line " +
              std::to_string(at.Line) + " column " + std::to_string(at.Col) + "; nothing was read from line " +
              std::to_string(at.Line) + " on.");
  }
  // The converted text names this file; a missing one is named with the entry that gave it
  // rather than as the template of a DDF text written meanwhile.
  if (const std::string& path = DdfOutputSettings.ScriptTemplatePath; !PathExists(path)) {
    *err_ << "Cannot convert the ZOR dialogue " << Input << ": the script template \"" << templateName
          << "\" of " << templates->FileName() << " is " << path << ", which does not exist." << std::endl;
    return false;
  }
  zor::CurrentDialog.FileName = zor::CountedText(Input);
  // The DDF text beside the input is written here and read back by the compile, and the listing
  // goes beside it too: a run in its folder, or into the same outputs, waits from here to the end
  // of the run. The locks of the outputs' folders are taken with it, in one step, so that no two
  // runs ever wait for each other's.
  const std::string file = platform::ExtractFileName(Input);
  runLocks_.emplace(ddf::LockRunFolders(
      RemoveQuotes(platform::JoinPath(RemoveQuotes(DdfOutputSettings.DefaultMSGPath), platform::ChangeFileExt(file, ".msg"))),
      RemoveQuotes(platform::JoinPath(RemoveQuotes(DdfOutputSettings.DefaultSSLPath), platform::ChangeFileExt(file, ".ssl"))),
      {Input}));
  // The DDF model is made as the text is written, as the compile's parse of the text would make
  // it; the compile then runs the writer on it without reading the text. A dialogue whose text
  // the parse would report errors in is compiled from its text, so that they are told as ever.
  // The converter checks the dialogue's names and targets, where the user wrote them; the text
  // it writes has the same, so the compile of that text does not check them again.
  DdfGrammar.Writer.NamesChecked = true;
  DdfGrammar.BeginModel();
  bool modelExact = false;
  DdfFileName = ConvertDialogToDdf(zor::CurrentDialog, *out_, DdfGrammar.Model, modelExact);
  modelPrepared_ = modelExact;
  if (!modelExact) DdfGrammar.Model.ResetDdfModel();
  // From here on only the DDF text counts: the dialogue's records (each at the fixed size that
  // plug-ins see) and the reader's copy of the file would otherwise stay for the whole compile.
  ZorReader.reset();
  zor::ReleaseRecords();
  return true;
}

int TZormake::CompileDdf(const std::string& Input) {
  Display.WireTo(DdfGrammar);
  ddf::TDdfWriter& writer = DdfGrammar.Writer;
  std::string scriptPath;
  compiledToInt_ = false;
  writer.CompileScript = [this, &scriptPath](const std::string& ScriptPath) {
    scriptPath = ScriptPath;
    // A script written from a text with errors is not what the author meant: it must not replace
    // a working compiled script in the game.
    if (!DdfGrammar.Successful()) {
      PrintLine("No INT file made: " + ScriptPath + " was written from a text with errors.");
      return;
    }
    compiledToInt_ = compiler_->CompileIntoScriptsFolder(ScriptPath);
  };
  writer.Warning = [this](const std::string& line) { PrintLine(line); };
  PrintLine("processing '" + Input + "'");
  DdfGrammar.SourceFileName = DdfFileName;
  const std::string listing = platform::ChangeFileExt(Input, ".lst");
  // Another run of the same input writes the same listing: they take turns (a ".zor" run holds
  // this lock already).
  const auto writeListing = [this, &listing] {
    const platform::FileLocks listingLock({{platform::ExtractFilePath(listing) + ddf::kTempFilesLock, false}});
    platform::WriteFileBytes(listing, DdfGrammar.ListStream.Bytes);
  };
  try {
    if (modelPrepared_)
      DdfGrammar.ExecutePrepared();
    else
      DdfGrammar.Execute();
  } catch (const std::exception&) {
    // A text that the writer refuses (a message text the game cannot read) still leaves its
    // listing; the refusal itself is what the user is told.
    if (!DdfGrammar.StoppedBy.empty()) {
      try {
        writeListing();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  writeListing();
  runLocks_.reset();

  int exitCode = DdfGrammar.Successful() ? kExitDone : kExitFailed;
  if (writer.CompileToInt && !compiledToInt_ && DdfGrammar.Successful()) {
    // The bridge prints nothing on some failures (no preprocessor output, no compiler, a move that
    // failed) and says why here; a text with errors has said why already.
    const std::string why = compiler_->LastFailure();
    *err_ << "The script " << scriptPath << " was not compiled to INT" << (why.empty() ? "" : ": " + why) << "."
          << std::endl;
    exitCode = kExitFailed;
  }
  return exitCode;
}

namespace {

// While a run lasts, a wait for a lock that another run holds is told on its console at once.
class TLockWaitsOnConsole {
 public:
  explicit TLockWaitsOnConsole(std::ostream& Out)
      : before_(platform::SetLockWaitNotice([&Out](const std::string& text) { Out << text << std::endl; })) {}
  ~TLockWaitsOnConsole() { platform::SetLockWaitNotice(std::move(before_)); }
  TLockWaitsOnConsole(const TLockWaitsOnConsole&) = delete;
  TLockWaitsOnConsole& operator=(const TLockWaitsOnConsole&) = delete;

 private:
  platform::LockWaitNotice before_;
};

}  // namespace

int RunZormake(const std::vector<std::string>& Arguments, std::ostream& Out, std::ostream& Err,
               ddf::TScriptCompiler& Compiler, TRunMemory Memory) {
  const TLockWaitsOnConsole lockWaits(Out);
  // However many locks the run takes, it waits for them all together no longer than the budget.
  platform::RestartLockWaits();
  try {
    auto program = std::make_unique<TZormake>(Out, Err, Compiler);
    const int exitCode = program->Run(Arguments);
    if (Memory == TRunMemory::LeftToTheSystem) {
      // Still reachable, for a leak checker, until the process ends.
      [[maybe_unused]] static TZormake* left = nullptr;
      left = program.release();
    }
    return exitCode;
  } catch (const std::bad_alloc&) {
    // The outputs are replaced only once both are written, so none was.
    Out.flush();
    Err << kNotEnoughMemory << std::endl;
  } catch (const std::exception& e) {
    Out.flush();
    Err << e.what() << std::endl;
  } catch (...) {
    Out.flush();
    Err << "zormake ended by an unknown failure." << std::endl;
  }
  return kExitFailed;
}

}  // namespace compiler
