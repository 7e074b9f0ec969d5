#pragma once
// The two paths the fuzz targets drive, shared with the crasher regression test: arbitrary bytes
// as DDF text through grammar and writer, and as a ".zor" file through reader, converter and DDF
// compile. Both run in the current folder, which the caller makes a fresh temporary folder.
//
// Output and template names come from the input's header. A name that is relative and has no
// ".." stays inside the current folder, so every token the grammar accepts is checked as it is
// read; an input with a token that could name a path elsewhere (absolute, or with "..") ends the
// run before the writer runs. Paths are only ever built from accepted token texts.
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "compiler/ddf_output.h"
#include "ddf/DLGDef.h"
#include "ddf/DLGDefScanner.h"
#include "platform/files.h"
#include "zor/ZOR.h"
#include "zor/condcheck.h"

namespace fuzz {

struct TEscapingPath : std::runtime_error {
  TEscapingPath() : std::runtime_error("token may name a path outside the folder") {}
};

inline bool MayLeaveFolder(const std::string& text) {
  if (text.find("..") != std::string::npos) return true;
  return !text.empty() && (text[0] == '/' || text[0] == '\\');
}

// The DDF grammar with every accepted token checked.
class TFolderBoundDLGDef : public ddf::TDLGDef {
 public:
  void NextToken() override {
    ddf::TDLGDef::NextToken();
    const std::string text = CurrentTokenText();
    if (MayLeaveFolder(text) || MayLeaveFolder(ddf::UnquoteDdfString(text))) throw TEscapingPath();
  }
};

// Fixtures the inputs' headers name, copied once into the current folder.
inline void PrepareFolder(const std::string& sourceDir) {
  namespace fs = std::filesystem;
  for (const char* tpl : {"ddf/testdata/template.tpl", "compiler/testdata/hello.tpl"}) {
    fs::path from = fs::path(sourceDir) / tpl;
    fs::copy_file(from, from.filename(), fs::copy_options::overwrite_existing);
  }
  fs::copy_file(fs::path(sourceDir) / "zor/testdata/conditions.ini", "conditions.ini",
                fs::copy_options::overwrite_existing);
  zor::OpenConditionsIni(fs::current_path().string());
  compiler::DdfOutputSettings = compiler::TDdfOutputSettings{};
  compiler::DdfOutputSettings.DefaultSSLPath = ".";
  compiler::DdfOutputSettings.DefaultMSGPath = ".";
  compiler::DdfOutputSettings.ScriptTemplatePath = "template.tpl";
}

// The DDF compile of the file name as zormake runs it; failures it reports are normal ends.
inline void CompileDdfFile(const std::string& name) {
  TFolderBoundDLGDef grammar;
  grammar.Writer.HeadersPath = "headers";
  grammar.SourceFileName = name;
  try {
    grammar.Execute();
  } catch (const TEscapingPath&) {
  } catch (const std::exception&) {
  }
}

inline void RunDdfInput(const std::string& bytes) {
  platform::WriteFileBytes("input.ddf", bytes);
  CompileDdfFile("input.ddf");
}

inline void RunZorInput(const std::string& bytes) {
  platform::WriteFileBytes("input.zor", bytes);
  // The dialogue's records are never freed in a run of zormake; here each input's go before the
  // next input, or a long run fills the memory with them.
  struct ReleaseAtEnd {
    ~ReleaseAtEnd() { zor::ReleaseRecords(); }
  } release;
  std::string ddfName;
  try {
    zor::TZOR reader;
    reader.SourceFileName = "input.zor";
    reader.Execute();
    if (!reader.Successful()) return;
    zor::CurrentDialog.FileName = zor::CountedText("input.zor");
    std::ostringstream console;
    ddfName = compiler::ConvertDialogToDdf(zor::CurrentDialog, console);
  } catch (const std::exception&) {
    return;
  }
  CompileDdfFile(ddfName);
}

}  // namespace fuzz
