#pragma once
// Where the running program's executable file lies: files that ship beside the program ("debug.log",
// help data) are found from it, not from the current folder.
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as the user gave them: on Windows from the wide
// command line, in UTF-8 whatever letters they hold (argv there has them in the code page, which
// loses what it cannot show); elsewhere argv's own.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Full path of the running program's executable file; empty when the system cannot tell.
std::string ExecutableFileName();
// Its folder with a separator at the end; empty when the system cannot tell.
std::string ExecutableFolder();

}  // namespace platform
