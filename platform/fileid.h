#pragma once
// Which file a path names, so that a reader that must take each file once knows two spellings of
// one file ("./x.h", "../headers/x.h", a link to it) as one.
#include <string>

namespace platform {

// The same text for every path of one existing file, and a different one for each other file
// (the device and file number on POSIX, the volume and file index on Windows); empty when the
// path names nothing that can be looked at. A '\' in the path counts as NativePath takes it.
std::string FileIdentity(const std::string& path);

}  // namespace platform
