// Bad surroundings in the form Windows has them, run through the built program: the read-only
// attribute, which holds for every user (on POSIX the superuser writes read-only files all the
// same, so the outputs tests run such cases there without its rights).
#include <gtest/gtest.h>

#include "compiler/hostile_process.h"
#include "platform/windows_api.h"

namespace compiler {
namespace {

using namespace process_test;

TEST_F(HostileTest, WindowsFormsEndWithAMessageAndItsExitCode) {
  RunCases({
      {"MessageFileReadOnly",
       [](HostileTest& t) {
         t.CopyHello();
         t.WriteWork("hello.msg", "kept\n");
         ASSERT_TRUE(::SetFileAttributesA(t.Work("hello.msg").c_str(), FILE_ATTRIBUTE_READONLY));
       },
       {"hello.ddf"}, "Cannot write file \"hello.msg\". It is read-only.",
       {"hello.ddf", "hello.msg", "hello.tpl"}},
  });
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")), "kept\n");
}

}  // namespace
}  // namespace compiler
