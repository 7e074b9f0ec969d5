#pragma once
// The compile path that the benchmark measures: the program zormake itself, run in this process
// as a user runs it, with an installation of its own (registry file, install folder with
// "zordlg.ini", "conditions.ini", "ssltemplates/templates.cfg" and the shipped template).
#include <string>

namespace bench {

// Lays out the installation below Folder (an absolute path) from the files of the source tree
// and points the registry (XDG_CONFIG_HOME) and the debug log there. The generated DDF texts
// name the template "template.tpl" in the current folder; the script and message files of
// ".zor" inputs go to the current folder.
void InstallZormake(const std::string& Folder, const std::string& SourceDir);

// One run of zormake on Input without switches, its console output dropped; the exit code.
int RunZormakeOn(const std::string& Input);

}  // namespace bench
