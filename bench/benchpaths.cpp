/*
 * Sets up a private installation of zormake below a folder and runs the program in this process
 * with its console output dropped. InstallZormake writes the registry file, the install folder's
 * ini files and a template copied from the source tree, then points XDG_CONFIG_HOME and the debug
 * log at the folder. It must run before RunZormakeOn, which clears the shared records of the
 * previous run and calls the compiler with one stream that discards every byte, used for both
 * outputs.
 */
#include "bench/benchpaths.h"

#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <streambuf>

#include "compiler/zormake_run.h"
#include "ddf/ScriptCompilerIntf.h"
#include "host/debuglog.h"
#include "platform/files.h"
#include "zor/SharedDLGData.h"

namespace bench {

namespace {

// An output stream that keeps nothing.
class TNullBuffer : public std::streambuf {
 protected:
  // Returning c rather than EOF keeps the stream in a good state while the character is dropped.
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

void InstallZormake(const std::string& Folder, const std::string& SourceDir) {
  namespace fs = std::filesystem;
  const std::string install = Folder + "/install";
  fs::create_directories(install + "/ssltemplates");
  fs::create_directories(Folder + "/config/zor");
  platform::WriteFileBytes(Folder + "/config/zor/registry.ini",
                           "[Software\\ZOR Dialogue Tool]\r\ninstallpath=" + install + "\r\n");
  platform::WriteFileBytes(install + "/zordlg.ini",
                           "[Global Config]\r\nHeadersPath=/game/headers\r\nDefaultSSLPath=.\r\n"
                           "DefaultMSGPath=.\r\n");
  platform::WriteFileBytes(install + "/ssltemplates/templates.cfg",
                           "[Basic Dialogue]\r\nfilename=ssltemplates/basic_dialogue.tpl\r\n");
  const std::string tpl =
      platform::ReadFileBytes(SourceDir + "/share/ssltemplates/basic_dialogue.tpl");
  platform::WriteFileBytes(install + "/ssltemplates/basic_dialogue.tpl", tpl);
  // A second copy goes to the current folder under the name that generated DDF texts give as their
  // template.
  platform::WriteFileBytes("template.tpl", tpl);
  platform::WriteFileBytes(install + "/conditions.ini",
                           platform::ReadFileBytes(SourceDir + "/share/conditions.ini"));
  ::setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
  host::DebugLogFileName = Folder + "/debug.log";
}

int RunZormakeOn(const std::string& Input) {
  // The program reads one dialogue per process; the records of the run before go first.
  zor::ReleaseRecords();
  // The buffer and stream live only for this call, and RunZormake receives the same discarding
  // stream for both of its outputs.
  TNullBuffer nothing;
  std::ostream out(&nothing);
  return compiler::RunZormake({Input}, out, out, ddf::ScriptCompiler());
}

}  // namespace bench
