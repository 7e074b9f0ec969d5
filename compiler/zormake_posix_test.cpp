// The program run as a process: the cases of POSIX alone.
#include <gtest/gtest.h>

#include "compiler/zormake_process.h"

namespace compiler {
namespace {

using namespace process_test;

// A name that holds a '\' and exists as such is that file, not a path with a folder. Only POSIX
// file names can hold a '\'; on Windows it always separates folders.
TEST_F(ZormakeTest, InputNameWithABackslashThatExistsAsGiven) {
  CopyHello();
  fs::rename(Work("hello.ddf"), Work("my\\hello.ddf"));
  TResult r = Run({"my\\hello.ddf"});
  EXPECT_EQ(r.out, kBanner + Lines({"processing 'my\\hello.ddf'", "my\\hello.ddf: no errors."}));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FileExists(Work("my\\hello.lst")));
}

}  // namespace
}  // namespace compiler
