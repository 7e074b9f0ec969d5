#pragma once
// Running the built program as a process, as a user runs it: its own registry (XDG_CONFIG_HOME),
// install folder, game folder and working folder in a temporary folder; stdout, stderr, the exit
// code and the written files are what the tests compare.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testsupport.h"

extern char** environ;

namespace compiler {
namespace process_test {

namespace fs = std::filesystem;
using platform::FileExists;
using platform::ReadFileBytes;
using platform::WriteFileBytes;

inline const std::string kBanner =
    "ZOR Dialogue tool Commandline Compiler\n" + std::string(57, '-') + "\n";

struct TResult {
  std::string out, err;
  int code = -1;
};

// Lines, each followed by "\n".
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The output of a successful compile of hello.ddf after these lines.
inline std::string HelloCompiled(std::vector<std::string> lines) {
  lines.push_back("processing 'hello.ddf'");
  lines.push_back("hello.ddf: no errors.");
  return kBanner + Lines(lines);
}

class ZormakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zormake_test_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    root_ = fs::canonical(pattern).string();
    for (const char* dir : {"config", "install/plugins", "install/ssltemplates", "work",
                            "game/data/scripts", "out"})
      fs::create_directories(root_ + "/" + dir);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Install() const { return root_ + "/install"; }
  std::string Work(const std::string& name = "") const { return root_ + "/work/" + name; }
  std::string Scripts() const { return root_ + "/game/data/scripts"; }

  // The registry key with its "installpath" value.
  void WriteRegistry(const std::string& installPath) {
    fs::create_directories(root_ + "/config/zor");
    WriteFileBytes(root_ + "/config/zor/registry.ini",
                   "[Software\\ZOR Dialogue Tool]\ninstallpath=" + installPath + "\n");
  }
  void WriteToolIni(const std::string& body) {
    WriteFileBytes(Install() + "/zordlg.ini", "[Global Config]\n" + body);
  }
  // Registry, "zordlg.ini" with headers and game folder, and a templates.cfg.
  void Configure() {
    WriteRegistry(Install());
    WriteToolIni("HeadersPath=/game/headers\nFO2Basepath=" + root_ + "/game\n");
    WriteFileBytes(Install() + "/ssltemplates/templates.cfg",
                   "[Basic Dialogue]\nfilename=ssltemplates/basic.tpl\n"
                   "[Quoted]\nfilename=\"ssltemplates/quoted.tpl\"\n");
  }
  // For a ".zor" input: an install folder holding conditions.ini and the basic template, and
  // "zordlg.ini" with these lines (the default output folders).
  void ConfigureZor(const std::string& toolIni = "DefaultSSLPath=.\nDefaultMSGPath=.\n") {
    Configure();
    WriteToolIni(toolIni);
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini", Install() + "/conditions.ini");
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello.tpl",
                  Install() + "/ssltemplates/basic.tpl");
  }
  void InstallTools(bool preprocessor, bool library) {
    if (preprocessor) fs::copy_file(ZOR_STANDIN_WCC, Install() + "/plugins/WCC.EXE");
    if (library) fs::copy_file(ZOR_STANDIN_COMPILER, Install() + "/plugins/ScriptCompiler.dll");
  }
  // Copies a fixture into the working folder, optionally under another name.
  void CopyFixture(const std::string& name, const std::string& as = "") {
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/" + name,
                  Work(as.empty() ? name : as));
  }
  // hello.ddf with its template in the working folder.
  void CopyHello() {
    CopyFixture("hello.ddf");
    CopyFixture("hello.tpl");
  }

  // How a run is started: the working folder (empty: Work()) and what the started process does
  // to itself before the program replaces it. That step runs between fork and exec, so it keeps
  // to system calls on data prepared beforehand.
  struct TStart {
    std::string folder;
    std::function<void()> inChild;
  };

  TResult Run(const std::vector<std::string>& arguments) { return Run(arguments, TStart{}); }

  TResult Run(const std::vector<std::string>& arguments, const TStart& start) {
    std::vector<std::string> texts = {ZORMAKE_PROGRAM};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0)
        env.push_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + root_ + "/config");
    env.push_back("HOME=" + root_);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string outFile = root_ + "/out/stdout", errFile = root_ + "/out/stderr";
    const std::string folder = start.folder.empty() ? Work() : start.folder;
    TResult result;
    const pid_t pid = ::fork();
    if (pid < 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return result;
    }
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
          ::chdir(folder.c_str()) != 0)
        ::_exit(126);
      if (start.inChild) start.inChild();
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    // A run that has not ended after two minutes hangs: it is ended and the test fails.
    int status = 0;
    for (int waited = 0;; ++waited) {
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) break;
      if (waited == 120 * 100) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "zormake did not end";
        break;
      }
      ::usleep(10000);
    }
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFileBytes(outFile);
    result.err = ReadFileBytes(errFile);
    return result;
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
    for (const auto& entry : fs::directory_iterator(Work())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_;
};

}  // namespace process_test
}  // namespace compiler
