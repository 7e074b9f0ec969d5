/*
 * Runs fuzz inputs through the program's compile paths inside one temporary work folder per
 * process. A static TWorkFolder is made on first use. InWorkFolder enters it around each run,
 * saving and replacing the path guard and the message box responder, and afterwards leaves it,
 * restoring both in reverse order, deleting what the run wrote and returning to the folder before.
 * RunDdfBytes hands the bytes straight to the grammar's scanner. RunZorBytes first resets the
 * global dialogue state, then reads, converts and compiles the DDF text produced; both end in
 * CompileDdf.
 */
#include "fuzz/fuzzpaths.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "compiler/DisplayObj.h"
#include "compiler/ddf_output.h"
#include "ddf/DLGDef.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/pathguard.h"
#include "zor/SharedDLGData.h"
#include "zor/ZOR.h"
#include "zor/condcheck.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// The names under which the fixtures look for their script template.
const char* const kTemplateNames[] = {"template.tpl", "t.tpl", "bench.tpl", "hello.tpl",
                                      "share/ssltemplates/basic_dialogue.tpl"};
// Folders made in the work folder and kept across runs; "share" and "share/ssltemplates" must be
// kept, or the template under its last name would be removed with them.
const char* const kFolders[] = {"scripts", "share", "share/ssltemplates"};

// The work folder: made once, holding the shipped template under the names above; each run
// enters it, and leaving it removes everything but those files.
class TWorkFolder {
 public:
  TWorkFolder() {
    const std::string source = ZOR_SOURCE_DIR;
    const std::string tpl = platform::ReadFileBytes(source + "/share/ssltemplates/basic_dialogue.tpl");
    conditions_ = platform::ReadFileBytes(source + "/share/conditions.ini");
    std::string pattern = (fs::temp_directory_path() / "zorfuzz_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the name of the folder it made.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    for (const char* folder : kFolders) {
      fs::create_directories(fs::path(path_) / folder);
      // Kept names are relative to the work folder with "/" between parts, the same form
      // RemoveWritten builds from its prefix.
      kept_.insert(folder);
    }
    // Every kept name holds the same template bytes; "share/ssltemplates/basic_dialogue.tpl" lands
    // in a folder made just above.
    for (const char* name : kTemplateNames) {
      platform::WriteFileBytes(path_ + "/" + name, tpl);
      kept_.insert(name);
    }
  }
  // Runs at process exit, since Work() holds the only instance as a static; the error_code
  // overload keeps a failed removal from throwing out of the destructor.
  ~TWorkFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  void Enter() {
    char cwd[PATH_MAX];
    // The folder before is saved so Leave can return to it; while entered, the runs use relative
    // names such as "input.zor" inside the work folder.
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd failed");
    previousFolder_ = cwd;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
    previousGuard_ = platform::SetPathGuard(platform::PathBelowCurrentFolder);
    // Every message box is answered at once with no output: Ok for Ok and OkCancel boxes, Yes for
    // any other set of buttons.
    previousResponder_ = platform::SetMessageBoxResponder(
        [](const platform::MessageBoxRequest& request) {
          // The console's answer, without the text on the error stream.
          return request.buttons == platform::MsgButtons::Ok ||
                         request.buttons == platform::MsgButtons::OkCancel
                     ? platform::MsgResult::Ok
                     : platform::MsgResult::Yes;
        });
  }
  // Undoes Enter in reverse order: responder, then guard, then deletes what the run wrote while
  // still inside the folder, and only then changes back.
  void Leave() {
    platform::SetMessageBoxResponder(previousResponder_);
    platform::SetPathGuard(previousGuard_);
    RemoveWritten(path_, "");
    if (chdir(previousFolder_.c_str()) != 0) throw std::runtime_error("chdir back failed");
  }
  const std::string& Conditions() const { return conditions_; }

 private:
  // Deletes each entry whose relative name is not kept and descends only into kept folders. For
  // example, in share/ssltemplates the template is compared as
  // "share/ssltemplates/basic_dialogue.tpl" and stays, while a written scripts/a.ssl is compared
  // as "scripts/a.ssl" and goes. Errors while listing end the walk quietly.
  void RemoveWritten(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = prefix + entry.path().filename().string();
      if (!kept_.count(name)) {
        fs::remove_all(entry.path(), ec);
      } else if (entry.is_directory(ec)) {
        RemoveWritten(entry.path(), name + "/");
      }
    }
  }

  std::string path_;
  std::string conditions_;
  std::set<std::string> kept_;
  std::string previousFolder_;
  platform::PathGuard previousGuard_;
  platform::MessageBoxResponder previousResponder_;
};

// Made on the first call, so the temporary folder exists only once a run starts, and every run of
// the process shares it.
TWorkFolder& Work() {
  static TWorkFolder folder;
  return folder;
}

// Runs f inside the work folder; the failures that the program reports end it quietly.
template <class F>
void InWorkFolder(F f) {
  TWorkFolder& work = Work();
  work.Enter();
  try {
    // A PlatformError ends the run and falls through to the Leave below. Any other exception
    // leaves the folder first and is then rethrown to the fuzzer or test.
    f();
  } catch (const platform::PlatformError&) {
    // A file that cannot be read or written, a bad number or format: reported by the program.
  } catch (...) {
    work.Leave();
    throw;
  }
  work.Leave();
}

// The DDF compile of the program: console reporter, grammar with its writer, listing.
void CompileDdf(ddf::TDLGDef& grammar, const std::string& input) {
  std::ostringstream console;
  compiler::TDisplayObj display(grammar, console);
  // WireTo is called before Execute; whatever the display prints goes into console, which is
  // discarded.
  display.WireTo(grammar);
  grammar.Execute();
  // The listing takes the input name with ".lst" in place of its extension, so both "input.ddf"
  // and "input.zor" give "input.lst". It is written whenever Execute returns instead of throwing.
  platform::WriteFileBytes(platform::ChangeFileExt(input, ".lst"), grammar.ListStream.Bytes);
}

}  // namespace

void RunDdfBytes(const uint8_t* Data, size_t Size) {
  InWorkFolder([&] {
    ddf::TDLGDef grammar;
    // No input file is written: the bytes go straight into the scanner's source stream, and
    // "input.ddf" only names the listing.
    grammar.Scanner->SourceStream.Bytes.assign(reinterpret_cast<const char*>(Data), Size);
    CompileDdf(grammar, "input.ddf");
  });
}

void RunZorBytes(const uint8_t* Data, size_t Size) {
  InWorkFolder([&] {
    // Global state left by an earlier run is cleared: the records, the conditions (parsed again
    // from the text the work folder kept), both hooks and the output settings. The settings then
    // point script and message outputs at the work folder and the template at its kept copy.
    zor::ReleaseRecords();
    zor::ConditionsIni = platform::IniFile::FromText(Work().Conditions());
    zor::DebugLogHook = nullptr;
    zor::ScriptLinesHook = nullptr;
    compiler::TDdfOutputSettings& settings = compiler::DdfOutputSettings;
    settings = compiler::TDdfOutputSettings();
    settings.DefaultSSLPath = ".";
    settings.DefaultMSGPath = ".";
    settings.ScriptTemplatePath = "template.tpl";

    const std::string input = "input.zor";
    zor::TZOR reader;
    std::ostringstream console;
    compiler::TDisplayObj display(reader, console);
    // The reader's errors go through the display as the program shows them; the custom error
    // callback returns the display's text for the code.
    reader.OnError = [&display](ddf::TCocoRGrammar* sender, const ddf::TCocoError& error) {
      display.ShowParseError(sender, error);
    };
    reader.OnCustomError = [&display](ddf::TCocoRGrammar* sender, int32_t code,
                                      const std::string& data) {
      return display.CustomErrorText(sender, code, data);
    };
    reader.Scanner->SourceStream.Bytes.assign(reinterpret_cast<const char*>(Data), Size);
    reader.Execute();
    // A dialogue that does not read cleanly ends the run before conversion.
    if (!reader.Successful()) return;
    zor::CurrentDialog.FileName = zor::CountedText(input);
    ddf::TDLGDef grammar;
    // The converter returns the name of the DDF file that the compile reads; the listing is still
    // named after input.
    grammar.SourceFileName = compiler::ConvertDialogToDdf(zor::CurrentDialog, console);
    CompileDdf(grammar, input);
  });
}

}  // namespace fuzz
