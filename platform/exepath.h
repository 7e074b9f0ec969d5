#pragma once
// Where the running program's executable file lies: files that ship beside the program ("debug.log",
// help data) are found from it, not from the current folder.
#include <string>

namespace platform {

// Full path of the running program's executable file; empty when the system cannot tell.
std::string ExecutableFileName();
// Its folder with a separator at the end; empty when the system cannot tell.
std::string ExecutableFolder();

}  // namespace platform
