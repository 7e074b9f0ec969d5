// Runs that meet, through the built program: a run that finds its folder held by another says so
// at once and goes on when the folder is free, and runs started in two folders that write the same
// output pair never leave one dialogue's message file beside the other's script.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include "compiler/zormake_process.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;

class RunLocksTest : public ZormakeTest {};

// Waits until the file holds text (or, with part, a text that holds it); false after timeout.
bool AwaitText(const std::string& path, const std::string& text, bool part, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    try {
      const std::string bytes = FileExists(path) ? ReadFileBytes(path) : std::string();
      if (part ? bytes.find(text) != std::string::npos : bytes == text) return true;
    } catch (const platform::FileError&) {
      // being written
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(RunLocksTest, ARunThatFindsTheFolderHeldSaysSoAtOnceAndGoesOnWhenItIsFree) {
  CopyHello();
  const std::string state = Path("out/state.txt");
  platform::ProcessOptions background;
  background.wait = false;
  // Another run holds the folder's lock for four seconds.
  ASSERT_EQ(platform::RunProcess(ZOR_TESTPROG, {"lock", Work("temp_files.lock"), state, "4000"}, background), 0);
  ASSERT_TRUE(AwaitText(state, "held", false, std::chrono::minutes(1)));
  TResult r;
  std::thread run([&] {
    r = RunProcess({ZORMAKE_PROGRAM, "hello.ddf"}, root_, TStart{Work(), {}}, Path("out/run.out"),
                   Path("out/run.err"));
  });
  const std::string waiting = "waiting for temp_files.lock held by another run";
  const bool told = AwaitText(Path("out/run.out"), waiting, true, std::chrono::seconds(3));
  const std::string stateWhenTold = ReadFileBytes(state);
  run.join();
  EXPECT_TRUE(told);
  EXPECT_EQ(stateWhenTold, "held");  // told while the other run still held the folder
  EXPECT_EQ(r.out, kBanner + Lines({"processing 'hello.ddf'", waiting, "hello.ddf: no errors."}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(state), "done");
  EXPECT_EQ(WorkFiles(), kHelloFiles);
}

TEST_F(RunLocksTest, RunsFromTwoFoldersIntoOneOutputPairNeverMixIt) {
  // Two dialogues in two folders whose headers name the same two outputs in a third.
  CopyHello();
  const std::string hello = ReadFileBytes(Work("hello.ddf"));
  const auto write = [&](const std::string& folder, std::vector<std::pair<std::string, std::string>> edits) {
    fs::create_directories(Work(folder));
    fs::copy_file(Work("hello.tpl"), Work(folder + "/hello.tpl"));
    std::string text = hello;
    edits.push_back({"\"hello.msg\"", "\"../shared/out.msg\""});
    edits.push_back({"\"hello.ssl\"", "\"../shared/out.ssl\""});
    for (const auto& [from, to] : edits) text = platform::ReplaceAll(text, from, to);
    WriteFileBytes(Work(folder + "/hello.ddf"), text);
  };
  write("a", {});
  write("b", {{"HELLO", "OTHER"}, {"Node1", "Gate1"}, {"Hello there.", "Go away, stranger."}, {"Bye.", "Fine."}});
  fs::create_directories(Work("shared"));
  using TPair = std::pair<std::string, std::string>;
  const auto outputs = [this] { return TPair{ReadFileBytes(Work("shared/out.msg")), ReadFileBytes(Work("shared/out.ssl"))}; };
  const auto compile = [this](const std::string& folder) {
    return RunProcess({ZORMAKE_PROGRAM, "hello.ddf"}, root_, TStart{Work(folder), {}}, Path("out/" + folder + ".out"),
                      Path("out/" + folder + ".err"));
  };
  ASSERT_EQ(compile("a").code, 0);
  const TPair a = outputs();
  ASSERT_EQ(compile("b").code, 0);
  const TPair b = outputs();
  ASSERT_NE(a.first, b.first);
  ASSERT_NE(a.second, b.second);

  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TResult second;
    std::thread other([&] { second = compile("b"); });
    const TResult first = compile("a");
    other.join();
    EXPECT_EQ(first.code, 0) << first.out << first.err;
    EXPECT_EQ(second.code, 0) << second.out << second.err;
    const TPair now = outputs();
    EXPECT_TRUE(now == a || now == b) << now.first << now.second;
  }
  for (const char* folder : {"a", "b", "shared"})
    for (const auto& entry : fs::directory_iterator(Work(folder)))
      EXPECT_EQ(entry.path().filename().string().find("temp_"), std::string::npos) << entry.path();
}

// Three runs of one ".zor" dialogue at once in one folder: each writes the DDF text, reads it back
// and replaces the same outputs; they take turns and never fail each other. ZOR_LOCK_ROUNDS sets
// the number of rounds (10 by default).
TEST_F(RunLocksTest, ThreeRunsInOneFolderNeverFailEachOther) {
  ConfigureZor();
  CopyFixture("hello.zor");
  const char* given = std::getenv("ZOR_LOCK_ROUNDS");
  const int rounds = given && std::atoi(given) > 0 ? std::atoi(given) : 10;
  int failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TResult results[3];
    std::vector<std::thread> runs;
    for (int k = 0; k < 3; ++k)
      runs.emplace_back([&, k] {
        results[k] = RunProcess({ZORMAKE_PROGRAM, "hello.zor"}, root_, TStart{Work(), {}},
                                Path("out/run" + std::to_string(k) + ".out"), Path("out/run" + std::to_string(k) + ".err"));
      });
    for (std::thread& run : runs) run.join();
    for (const TResult& r : results) {
      failed += r.code != 0;
      EXPECT_EQ(r.code, 0) << r.out << r.err;
    }
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.zor"}));
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << rounds << " rounds of three runs at once: " << failed << " failed runs, " << seconds << " s\n";
}

}  // namespace
}  // namespace compiler
