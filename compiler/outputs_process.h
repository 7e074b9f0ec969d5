#pragma once
// Outputs are replaced whole or not at all. Each case runs the built program as a process on a
// working folder that holds the good files of an earlier run, makes one output fail (a read-only
// file, a compiler that reports success but writes nothing, a text with errors; on POSIX also a
// full disk, a file size limit reached mid-write, a read-only folder, a link at an output name)
// and checks the exit code and the message, that the earlier files (and the files the links
// point to) are unchanged and that no temporary file stays behind: neither those of the writing
// routine nor the writer's own "temp_procnames.tmp" and "temp_code.tmp".
//
// How a trouble is made differs between systems: the few functions declared below have one
// definition per system, in outputs_posix_test.cpp and outputs_win_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace process_test {

using platform::ReplaceAll;

// How a case makes an output fail, beyond what its setup does to the files.
enum class TTrouble {
  None,
  FullDisk,      // the working folder lies on a small filesystem, full but for a little room
  SizeLimit,     // a file size limit reached mid-write
  OrdinaryUser,  // without a superuser's right to write read-only files and folders
};

// The run of one case as the system makes it.
struct TRunPlan {
  TTrouble trouble = TTrouble::None;
  std::string dir;                        // the working folder of the run, without a final separator
  std::vector<std::string> messages;      // each a part of stdout + stderr
  std::vector<std::string> files;         // the working folder afterwards
  TStart start;
  std::shared_ptr<void> keep;             // what the trouble needs while the program runs
};

// --- One definition per system ---

// Before the case's setup: may move the working folder and change what is expected where the
// system makes the trouble another way. False: the trouble cannot be made here; the case is
// skipped (the reason is printed).
bool PlanTrouble(const char* caseName, const std::string& root, TRunPlan& plan);
// After the case's setup, just before the run.
void ArmTrouble(const std::string& root, TRunPlan& plan);
// Whether a file name is one of the writing routine's temporary files.
bool IsReplacementTemporary(const std::string& fileName);
// What follows "Cannot write file \"x\". " when x is read-only.
std::string ReadOnlyReason();

// --- For both systems ---

class OutputsTest;

struct TOutputCase {
  const char* name;
  TTrouble trouble;
  std::function<void(OutputsTest&)> setup;  // fills the working folder (and the configuration)
  std::vector<std::string> args;
  std::vector<std::string> messages;  // each a part of stdout + stderr
  std::vector<std::string> files;     // the working folder afterwards, sub-folders' files as "out/x"
  int code = 1;
  std::function<void()> after = nullptr;  // further checks after the run
};

// Longer than the size limit and the room left on the full disk.
inline const std::string kLongText(60000, 'x');
inline const std::string kLongComment = "/* " + kLongText + " */\n";

inline const std::vector<std::string> kHelloStopped = {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl",
                                                       "hello.tpl"};

inline std::vector<std::string> With(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  std::sort(names.begin(), names.end());
  return names;
}

class OutputsTest : public ZormakeTest {
 public:
  using ZormakeTest::Configure;
  using ZormakeTest::ConfigureZor;
  using ZormakeTest::InstallTools;
  using ZormakeTest::Scripts;

  // A name in the working folder of the run (on the small disk in a full-disk case).
  std::string Dir(const std::string& name = "") const { return dir_ + Sep() + Native(name); }
  const std::string& Root() const { return root_; }

  // A file of an earlier run: it must be unchanged after the run.
  void Earlier(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
    earlier_[path] = bytes;
  }
  // The message file, script and listing of an earlier run in the working folder.
  void EarlierOutputs() {
    for (const char* name : {"hello.msg", "hello.ssl", "hello.lst"})
      Earlier(Dir(name), std::string("earlier ") + name + "\r\n");
  }
  // A link at an output name: it must be gone after the run (replaced by the new file).
  void Linked(const std::string& path) { links_.push_back(path); }
  // hello.ddf and its template in the working folder, the DDF text and the template changed.
  void Hello(const std::function<std::string(std::string)>& ddf = nullptr, const std::string& tplTail = "") {
    const std::string data = std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/";
    const std::string text = ReadFileBytes(data + "hello.ddf");
    WriteFileBytes(Dir("hello.ddf"), ddf ? ddf(text) : text);
    WriteFileBytes(Dir("hello.tpl"), ReadFileBytes(data + "hello.tpl") + tplTail);
  }
  void Copy(const std::string& fixture) {
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/" + fixture, Dir(fixture));
  }
  // Without the owner's right to write: the read-only attribute on Windows.
  void ReadOnly(const std::string& path) { fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove); }

  void RunCase(const TOutputCase& c) {
    SCOPED_TRACE(c.name);
    Reset();
    TRunPlan plan;
    plan.trouble = c.trouble;
    plan.messages = c.messages;
    plan.files = c.files;
    plan.dir = Work();
    plan.dir.pop_back();  // no final separator
    if (!PlanTrouble(c.name, root_, plan)) return;
    dir_ = plan.dir;
    c.setup(*this);
    ArmTrouble(root_, plan);
    plan.start.folder = dir_;
    const TResult r = Run(c.args, plan.start);

    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (const std::string& m : plan.messages)
      EXPECT_NE((r.out + r.err).find(m), std::string::npos) << m << "\n" << r.out << r.err;
    for (const auto& [path, bytes] : earlier_) EXPECT_EQ(ReadFileBytes(path), bytes) << path;
    for (const std::string& link : links_) EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link))) << link;
    EXPECT_EQ(FilesBelow(dir_), plan.files) << r.out << r.err;
    ExpectNoTemporaries(dir_);
    ExpectNoTemporaries(root_);
    if (c.after) c.after();
  }

 private:
  // A fresh root folder for each case. The folders below the root are emptied, not removed: on
  // Windows the working folder of the last run may still be held a moment after it ended.
  void Reset() {
    MakeWritable(root_);
    for (const auto& entry : fs::recursive_directory_iterator(root_)) MakeWritable(entry.path().string());
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (!entry.is_directory() || entry.is_symlink()) {
        fs::remove(entry.path());
        continue;
      }
      for (const auto& below : fs::directory_iterator(entry.path())) fs::remove_all(below.path());
    }
    for (const char* dir : {"config", "install/plugins", "install/ssltemplates", "work", "game/data/scripts",
                            "out", "disk"})
      fs::create_directories(Path(dir));
    earlier_.clear();
    links_.clear();
  }
  // Every file below the folder, relative to it with '/', sorted.
  static std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void ExpectNoTemporaries(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      EXPECT_FALSE(IsReplacementTemporary(entry.path().filename().string())) << entry.path();
  }

  std::string dir_;
  std::map<std::string, std::string> earlier_;
  std::vector<std::string> links_;
};

}  // namespace process_test
}  // namespace compiler
