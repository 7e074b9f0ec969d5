#pragma once
// Running the built program as a process, as a user runs it: its own registry value, install
// folder, game folder and working folder in a temporary folder; stdout, stderr, the exit code and
// the written files are what the tests compare.
//
// The parts that differ between systems (how a process is started, where the registry value
// lives, the system's own reasons for a failure) are the few functions declared below, with one
// definition per system in zormake_process_posix_test.cpp and zormake_process_win_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testsupport.h"

namespace compiler {
namespace process_test {

namespace fs = std::filesystem;
using platform::FileExists;
using platform::ReadFileBytes;
using platform::WriteFileBytes;
using platform::testing::Sep;

inline const std::string kBanner =
    "ZOR Dialogue tool Commandline Compiler\n" + std::string(57, '-') + "\n";

struct TResult {
  std::string out, err;
  int code = -1;
  long peakBytes = 0;  // the program's own peak memory; POSIX only (0 elsewhere)
};

// How a run is started: the working folder (empty: the fixture's Work()) and, on POSIX only, what
// the started process does to itself before the program replaces it. That step runs between fork
// and exec, so it keeps to system calls on data prepared beforehand.
struct TStart {
  std::string folder;
  std::function<void()> inChild;
};

// --- One definition per system ---

// Runs the command line (the program first) in folder with an empty input; stdout and stderr go
// to outFile and errFile, and come back with the exit code (line ends as "\n"). The program's
// registry is the one that TRegistry of the same root sets. A run that has not ended after two
// minutes hangs: it is ended and the test fails.
TResult RunProcess(const std::vector<std::string>& commandLine, const std::string& root, const TStart& start,
                   const std::string& outFile, const std::string& errFile);

// The registry of the current user as the program sees it, for the tests below one root folder:
// empty while the object lives unless SetInstallPath writes the key with its "installpath" value.
// Where every program shares one registry (Windows), the object holds a lock of the machine, so
// that no two test programs change the value at the same time.
class TRegistry {
 public:
  explicit TRegistry(const std::string& root);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;
  void SetInstallPath(const std::string& installPath);
  void Clear();

 private:
  std::string root_;
  std::shared_ptr<void> lock_;  // where the registry is the machine's: held while the test runs
};

// What the system says, after the path, when a file or a folder of a path is missing, and when a
// folder of a path is a file.
std::string NoSuchFileReason();
std::string NoSuchFolderReason();
// What it says when a file is opened for reading in a folder that does not exist.
std::string NoSuchPathReason();
std::string NotAFolderReason();
// A device that reads as empty: "/dev/null", "NUL".
std::string NullDevice();
// Makes a file or folder writable again (before it is removed).
void MakeWritable(const std::string& path);

// --- For both systems ---

// Lines, each followed by "\n".
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The working folder after hello.ddf and its template were compiled: the input, its template
// and everything the compile writes.
inline const std::vector<std::string> kHelloFiles = {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl",
                                                     "hello.tpl"};

// The output of a successful compile of hello.ddf after these lines.
inline std::string HelloCompiled(std::vector<std::string> lines) {
  lines.push_back("processing 'hello.ddf'");
  lines.push_back("hello.ddf: no errors.");
  return kBanner + Lines(lines);
}

// A path as the system names it: '/' in the text replaced by the system's separator.
inline std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::kPathDelimiter);
  return path;
}

class ZormakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zormake_test_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    root_ = fs::canonical(pattern).string();
    registry_ = std::make_unique<TRegistry>(root_);
    for (const char* dir : {"config", "install/plugins", "install/ssltemplates", "work", "game/data/scripts",
                            "out"})
      fs::create_directories(Path(dir));
  }
  void TearDown() override {
    registry_.reset();
    std::error_code ec;
    MakeWritable(root_);
    for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) MakeWritable(entry.path().string());
    fs::remove_all(root_, ec);
  }

  // A name below the root folder, given with '/'.
  std::string Path(const std::string& name) const { return root_ + Sep() + Native(name); }
  std::string Install() const { return Path("install"); }
  std::string Work(const std::string& name = "") const { return Path("work") + Sep() + Native(name); }
  std::string Scripts() const { return Path("game/data/scripts"); }

  // The registry key with its "installpath" value.
  void WriteRegistry(const std::string& installPath) { registry_->SetInstallPath(installPath); }
  TRegistry& Registry() { return *registry_; }
  void WriteToolIni(const std::string& body) {
    WriteFileBytes(Install() + Sep() + "zordlg.ini", "[Global Config]\n" + body);
  }
  // Registry, "zordlg.ini" with headers and game folder, and a templates.cfg.
  void Configure() {
    WriteRegistry(Install());
    WriteToolIni("HeadersPath=/game/headers\nFO2Basepath=" + Path("game") + "\n");
    WriteFileBytes(Native(Install() + "/ssltemplates/templates.cfg"),
                   "[Basic Dialogue]\nfilename=ssltemplates/basic.tpl\n"
                   "[Quoted]\nfilename=\"ssltemplates/quoted.tpl\"\n");
  }
  // For a ".zor" input: an install folder holding conditions.ini and the basic template, and
  // "zordlg.ini" with these lines (the default output folders).
  void ConfigureZor(const std::string& toolIni = "DefaultSSLPath=.\nDefaultMSGPath=.\n") {
    Configure();
    WriteToolIni(toolIni);
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini", Install() + Sep() + "conditions.ini");
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello.tpl",
                  Native(Install() + "/ssltemplates/basic.tpl"));
  }
  void InstallTools(bool preprocessor, bool library) {
    if (preprocessor) fs::copy_file(ZOR_STANDIN_WCC, Native(Install() + "/plugins/WCC.EXE"));
    if (library) fs::copy_file(ZOR_STANDIN_COMPILER, Native(Install() + "/plugins/ScriptCompiler.dll"));
  }
  // Copies a fixture into the working folder, optionally under another name.
  void CopyFixture(const std::string& name, const std::string& as = "") {
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/" + name, Work(as.empty() ? name : as));
  }
  // hello.ddf with its template in the working folder.
  void CopyHello() {
    CopyFixture("hello.ddf");
    CopyFixture("hello.tpl");
  }

  TResult Run(const std::vector<std::string>& arguments) { return Run(arguments, TStart{}); }

  TResult Run(const std::vector<std::string>& arguments, const TStart& start) {
    std::vector<std::string> commandLine = {ZORMAKE_PROGRAM};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    TStart where = start;
    if (where.folder.empty()) where.folder = Work();
    return RunProcess(commandLine, root_, where, Path("out/stdout"), Path("out/stderr"));
  }

  // hello.ddf compiled with these switches.
  TResult RunHello(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {"hello.ddf"};
    args.insert(args.end(), switches.begin(), switches.end());
    return Run(args);
  }

  // The files now in the working folder, sorted.
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Work())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_;
  std::unique_ptr<TRegistry> registry_;
};

}  // namespace process_test
}  // namespace compiler
