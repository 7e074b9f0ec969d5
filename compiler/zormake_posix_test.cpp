// The program run as a process: the cases of POSIX alone.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "compiler/zormake_process.h"
#include "compiler/zormake_run.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;

// A name that holds a '\' and exists as such is that file, not a path with a folder. Only POSIX
// file names can hold a '\'; on Windows it always separates folders. The listing named after it
// does not exist yet: its '\' separates, so it goes into the folder "my", or is the clear error
// of a missing folder when there is none.
TEST_F(ZormakeTest, InputNameWithABackslashThatExistsAsGiven) {
  CopyHello();
  fs::rename(Work("hello.ddf"), Work("my\\hello.ddf"));
  const std::string compiled = kBanner + Lines({"processing 'my\\hello.ddf'", "my\\hello.ddf: no errors."});
  TResult r = Run({"my\\hello.ddf"});
  EXPECT_EQ(r.out, compiled);
  EXPECT_EQ(r.err, "Cannot create file \"my\\hello.lst\". " + NoSuchFolderReason() + "\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(fs::exists(Work("my\\hello.lst")));

  fs::create_directory(Work("my"));
  r = Run({"my\\hello.ddf"});
  EXPECT_EQ(r.out, compiled);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FileExists(Work("my/hello.lst")));
  EXPECT_FALSE(fs::exists(Work("my\\hello.lst")));
}

// An output name of a DDF header with a '\' is that file only when a file of exactly that name
// exists; otherwise the '\' separates folders, and a folder that does not exist is an error
// that replaces nothing, never a file of the whole name in the working folder.
TEST_F(ZormakeTest, OutputNameWithABackslashSeparatesUnlessThatFileExists) {
  CopyHello();
  const std::string ddf = platform::ReplaceAll(ReadFileBytes(Work("hello.ddf")), "\"hello.ssl\"",
                                               "\"nodir\\\\t2.ssl\"");
  WriteFileBytes(Work("hello.ddf"), ddf);
  WriteFileBytes(Work("hello.msg"), "earlier\n");

  TResult r = Run({"hello.ddf"});
  EXPECT_EQ(r.out, kBanner + "processing 'hello.ddf'\n");
  EXPECT_EQ(r.err, "Cannot create file \"nodir\\t2.ssl\". " + NoSuchFolderReason() + "\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(fs::exists(Work("nodir\\t2.ssl")));
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")), "earlier\n");

  // The folder exists: the script goes into it.
  fs::create_directory(Work("nodir"));
  r = Run({"hello.ddf"});
  EXPECT_EQ(r.out, HelloCompiled({}));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FileExists(Work("nodir/t2.ssl")));
  EXPECT_FALSE(fs::exists(Work("nodir\\t2.ssl")));

  // A file of exactly that name exists: it is the one replaced, even beside the folder.
  fs::remove(Work("nodir/t2.ssl"));
  std::ofstream(Work("nodir\\t2.ssl")) << "as given\n";
  r = Run({"hello.ddf"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(ReadFileBytes(Work("nodir\\t2.ssl")).find("procedure Node1"), std::string::npos);
  EXPECT_FALSE(fs::exists(Work("nodir/t2.ssl")));
}

// Under a limit of the address space, as "ulimit -v" sets it: the large steps of the heap cannot
// be had, and the heap grows by what it needs instead; an input too large for the limit ends the
// run with its message, and the earlier outputs stay.
TEST_F(ZormakeTest, ALimitOfTheAddressSpaceCostsNoRunThatFitsInIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
  CopyHello();
  const auto limited = [this](const std::vector<std::string>& args) {
    std::vector<std::string> commandLine = {ZORMAKE_PROGRAM};
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    return RunProcess(commandLine, root_, TStart{Work(), [] {
                                                  const rlimit limit{40 << 20, 40 << 20};
                                                  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
                                                }},
                      Path("out/run.out"), Path("out/run.err"));
  };
  TResult r = limited({"hello.ddf"});
  EXPECT_EQ(r.out, HelloCompiled({}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  const std::string msg = ReadFileBytes(Work("hello.msg")), ssl = ReadFileBytes(Work("hello.ssl"));

  WriteFileBytes(Work("big.ddf"), platform::ReplaceAll(ReadFileBytes(Work("hello.ddf")), "VARIABLE",
                                                         "// " + std::string(48 << 20, 'x') + "\nVARIABLE"));
  r = limited({"big.ddf"});
  EXPECT_EQ(r.err, std::string(kNotEnoughMemory) + "\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")), msg);
  EXPECT_EQ(ReadFileBytes(Work("hello.ssl")), ssl);
}

}  // namespace
}  // namespace compiler
