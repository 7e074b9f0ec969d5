// The uploader's cases that only POSIX has: a file name may hold any byte but "/" and NUL.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "plugins/pelican/testuploader.h"

namespace pelican {
namespace {

using platform::ReadFileBytes;
using platform::WriteFileBytes;
using test::FtpUploaderTest;

TEST_F(FtpUploaderTest, AFileNameWithALineBreakIsNeverSent) {
  WriteFileBytes(Remote("dialogue/npcs/keep.zor"), "keep");
  // A POSIX file name may hold CR LF; sent as is, the rest would be a command of its own.
  uploader.OpenDialogue(Local("bad\r\nDELE keep.zor", "bad"), "npcs");
  uploader.Upload();
  uploader.Remove();
  EXPECT_TRUE(status.Shown("Refused to send STOR: the remote file name holds a CR, LF or NUL character"))
      << status.All();
  EXPECT_TRUE(status.Shown("Refused to send DELE: the remote file name holds a CR, LF or NUL character"));
  EXPECT_FALSE(status.Shown("> STOR"));
  EXPECT_FALSE(status.Shown("> DELE"));
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/keep.zor")), "keep");
}

}  // namespace
}  // namespace pelican
