#pragma once
// The two paths the fuzz targets drive, shared with the crasher regression test: arbitrary bytes
// as DDF text through grammar and writer, and as a ".zor" file through reader, converter and DDF
// compile. Both run in the current folder, which the caller makes a fresh temporary folder.
//
// Every file that a run is about to create, replace, move or delete is checked before it is
// touched (platform::SetFileWriteObserver). A ".zor" input names no output of its own: its
// outputs lie in the current folder, and a file anywhere else is a fault that stops the process.
// A DDF text names its outputs in its header: a file outside the folder is refused (not written)
// when the header names it, and is a fault when it does not.
#include <stdio.h>
#include <stdlib.h>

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

struct TNamedOutsidePath : std::runtime_error {
  TNamedOutsidePath() : std::runtime_error("the header names a path outside the folder") {}
};

namespace detail {

inline std::filesystem::path Resolved(const std::string& path) {
  std::error_code error;
  const std::filesystem::path native = platform::NativePath(path);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(native), error);
  return error ? std::filesystem::absolute(native).lexically_normal() : resolved;
}

// The folder the runs write in.
inline std::filesystem::path& WorkFolder() {
  static std::filesystem::path folder;
  return folder;
}

inline bool Inside(const std::string& path) {
  const std::filesystem::path rel = Resolved(path).lexically_relative(WorkFolder());
  return !rel.empty() && *rel.begin() != "..";
}

[[noreturn]] inline void Fault(const std::string& path) {
  fprintf(stderr, "fuzz: a file outside the work folder was about to be written: %s\n", path.c_str());
  abort();
}

// The grammar whose header the observer compares paths with.
inline const ddf::TDLGDef*& RunningGrammar() {
  static const ddf::TDLGDef* grammar = nullptr;
  return grammar;
}

}  // namespace detail

// Installs the check of every file written, with the current folder as the work folder; returns
// the observer before.
inline platform::FileWriteObserver WatchFileWrites() {
  detail::WorkFolder() = detail::Resolved(".");
  return platform::SetFileWriteObserver([](const std::string& path) {
    if (detail::Inside(path)) return;
    const ddf::TDLGDef* grammar = detail::RunningGrammar();
    // An output the header names, or the lock file of its folder, which the writer takes first.
    const auto named = [&path](const std::string& output) {
      return path == output || path == platform::ExtractFilePath(output) + ddf::kTempFilesLock;
    };
    if (grammar && (named(grammar->Model.DdfMSGOutputName) || named(grammar->Model.DdfSCROutputName)))
      throw TNamedOutsidePath();
    detail::Fault(path);
  });
}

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
// outputsNamed: whether the text's own header may name its outputs.
inline void CompileDdfFile(const std::string& name, bool outputsNamed) {
  ddf::TDLGDef grammar;
  grammar.Writer.HeadersPath = "headers";
  grammar.SourceFileName = name;
  detail::RunningGrammar() = outputsNamed ? &grammar : nullptr;
  try {
    grammar.Execute();
  } catch (const TNamedOutsidePath&) {
  } catch (const std::exception&) {
  }
  detail::RunningGrammar() = nullptr;
}

inline void RunDdfInput(const std::string& bytes) {
  platform::WriteFileBytes("input.ddf", bytes);
  CompileDdfFile("input.ddf", true);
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
    reader.CheckDdfFit = true;  // as zormake reads a dialogue
    reader.SourceFileName = "input.zor";
    reader.Execute();
    if (!reader.Successful()) return;
    zor::CurrentDialog.FileName = zor::CountedText("input.zor");
    std::ostringstream console;
    ddfName = compiler::ConvertDialogToDdf(zor::CurrentDialog, console);
  } catch (const std::exception&) {
    return;
  }
  CompileDdfFile(ddfName, false);
}

}  // namespace fuzz
