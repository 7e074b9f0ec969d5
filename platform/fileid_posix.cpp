/*
 * Names a file by stat's device and inode numbers as "dev:ino". stat follows links, so a link
 * matches its target, and a failed stat gives empty text.
 */
#include "platform/fileid.h"

#include <sys/stat.h>

#include "platform/files.h"

namespace platform {

std::string FileIdentity(const std::string& path) {
  struct stat st;
  if (::stat(NativePath(path).c_str(), &st) != 0) return std::string();
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

}  // namespace platform
