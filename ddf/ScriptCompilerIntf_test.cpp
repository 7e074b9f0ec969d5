/*
 * Checks the script compiler bridge end to end, using tool copies named by build macros in a fresh
 * temporary install folder for each test. Each fixture makes its own working folder current,
 * because the bridge's "temp.ssl" and "temp.int" are relative to the current folder. The bridge
 * prints into a string stream, and a message box responder records boxes instead of showing them.
 * Each test then checks the return value, the printed lines, LastFailure and which files exist or
 * hold which text afterwards.
 */
#include "ddf/ScriptCompilerIntf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/testsupport.h"

namespace ddf {
namespace {

namespace fs = std::filesystem;
using platform::FileExists;
using platform::ReadFileBytes;
using platform::WriteFileBytes;

// Which compiler library Install copies: one with both exports, one lacking CompileFile, or none
// at all.
enum class Library { Full, WithoutCompileFile, None };

// A temporary install folder with the stand-in tools in its "plugins" folder, a scripts folder
// and a working folder that is the current folder while the test runs.
class ScriptCompilerTest : public ::testing::Test {
 protected:
  // Builds a fresh folder tree per test, so no file of one test is seen by another.
  void SetUp() override {
    // MakeTempFolder fills the Xs of the pattern in place, so pattern names the created folder
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "zor_bridge_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    // Every expected path is built from this absolute, link-free root.
    root_ = fs::canonical(pattern).string();
    fs::create_directories(Plugins());
    fs::create_directories(Scripts());
    // The blank in "src dir" checks that a script path with blanks still reaches the preprocessor
    // as one argument.
    fs::create_directories(root_ + "/work/src dir");
    old_cwd_ = fs::current_path();
    // The bridge's working files land here.
    fs::current_path(root_ + "/work");
    compiler_.ScriptsFolder = Scripts();
    // Boxes are recorded and answered Ok so no dialog blocks the run; TearDown restores the
    // earlier responder.
    previous_responder_ = platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& r) {
      boxes_.push_back(r);
      return platform::MsgResult::Ok;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxResponder(previous_responder_);
    fs::current_path(old_cwd_);
    // The compiler library stays loaded, and Windows keeps a loaded library's file.
    std::error_code ec;
    // The error_code form ignores removal failures, since a loaded library's file can stay locked.
    fs::remove_all(root_, ec);
  }

  std::string Plugins() const { return root_ + "/install/plugins"; }
  std::string Scripts() const { return root_ + "/game/data/scripts"; }
  std::string Work(const std::string& name) const { return root_ + "/work/" + name; }

  // Copies only the tools a case asks for; a missing tool is how the failure tests arise.
  void Install(bool preprocessor, Library library) {
    if (preprocessor) fs::copy_file(ZOR_STANDIN_WCC, Plugins() + "/WCC.EXE");
    if (library == Library::Full) fs::copy_file(ZOR_STANDIN_COMPILER, Plugins() + "/ScriptCompiler.dll");
    if (library == Library::WithoutCompileFile)
      fs::copy_file(ZOR_STANDIN_COMPILER_NOEXPORT, Plugins() + "/ScriptCompiler.dll");
  }
  // Installs both tools, loads the library and saves a script with the given text.
  std::string Prepare(const std::string& text, const std::string& name = "src dir/my script.ssl") {
    Install(true, Library::Full);
    EXPECT_TRUE(compiler_.LoadScriptCompiler(Plugins()));
    WriteFileBytes(Work(name), text);
    return Work(name);
  }
  std::string Printed() const { return console_.str(); }

  std::string root_;
  fs::path old_cwd_;
  std::ostringstream console_;
  // Declared after console_, so the stream already exists when the bridge keeps its address.
  TScriptCompiler compiler_{console_};
  std::vector<platform::MessageBoxRequest> boxes_;
  platform::MessageBoxResponder previous_responder_;
};

TEST_F(ScriptCompilerTest, SuccessPutsTheCompiledScriptIntoTheScriptsFolder) {
  std::string script = Prepare("procedure start;\n");
  // Older files in both places show that the scripts folder copy is replaced and the one beside
  // the source is moved away.
  WriteFileBytes(Scripts() + "/my script.int", "older\n");
  WriteFileBytes(Work("src dir/my script.int"), "older beside\n");

  EXPECT_TRUE(compiler_.CompileIntoScriptsFolder(script));

  // Sep() is used because the bridge joins folder and name with the platform's separator.
  EXPECT_EQ(Printed(), "Output file: " + Scripts() + platform::testing::Sep() + "my script.int\n");
  EXPECT_EQ(ReadFileBytes(Scripts() + "/my script.int"), "compiled\nprocedure start;\n");
  EXPECT_FALSE(FileExists(Work("src dir/my script.int")));
  EXPECT_FALSE(FileExists(Work("temp.ssl")));
  EXPECT_FALSE(FileExists(Work("temp.int")));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ScriptCompilerTest, SuccessLeavesTheCompiledScriptBesideTheSource) {
  std::string script = Prepare("procedure start;\n");
  WriteFileBytes(Work("src dir/my script.int"), "older\n");

  EXPECT_TRUE(compiler_.CompileScriptToInt(script));

  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(ReadFileBytes(Work("src dir/my script.int")), "compiled\nprocedure start;\n");
  EXPECT_FALSE(FileExists(Work("temp.ssl")));
}

TEST_F(ScriptCompilerTest, PathWrittenWithBackslashes) {
  Prepare("x\n", "src dir/a.ssl");

  // The output name "a.int" shows that the file name is taken after the last backslash too.
  EXPECT_TRUE(compiler_.CompileIntoScriptsFolder(root_ + "\\work\\src dir\\a.ssl"));

  EXPECT_EQ(Printed(), "Output file: " + Scripts() + platform::testing::Sep() + "a.int\n");
  EXPECT_EQ(ReadFileBytes(Scripts() + "/a.int"), "compiled\nx\n");
}

TEST_F(ScriptCompilerTest, RelativePathStartingWithADashIsNoOption) {
  Prepare("z\n", "-dash.ssl");

  // RunPreprocessor passes this as "./-dash.ssl", so the preprocessor reads it as a file and not
  // as an option.
  EXPECT_TRUE(compiler_.CompileIntoScriptsFolder("-dash.ssl"));

  EXPECT_EQ(ReadFileBytes(Scripts() + "/-dash.int"), "compiled\nz\n");
}

// Source and target are the same file here, so SameFile skips the move and the output line is
// still printed.
TEST_F(ScriptCompilerTest, ScriptSavedInTheScriptsFolderKeepsItsCompiledScript) {
  Install(true, Library::Full);
  ASSERT_TRUE(compiler_.LoadScriptCompiler(Plugins()));
  WriteFileBytes(Scripts() + "/here.ssl", "y\n");

  EXPECT_TRUE(compiler_.CompileIntoScriptsFolder(Scripts() + "/here.ssl"));

  EXPECT_EQ(Printed(), "Output file: " + Scripts() + platform::testing::Sep() + "here.int\n");
  EXPECT_EQ(ReadFileBytes(Scripts() + "/here.int"), "compiled\ny\n");
}

TEST_F(ScriptCompilerTest, CompilerErrorIsPrintedAndKeepsThePreprocessedScript) {
  // The marker line makes the compiler report failure; "temp.ssl" is only deleted after a success,
  // so it remains.
  std::string script = Prepare("a\n#standin-compile-error\n");
  WriteFileBytes(Scripts() + "/my script.int", "older\n");

  EXPECT_FALSE(compiler_.CompileIntoScriptsFolder(script));

  EXPECT_EQ(Printed(), "Error while compiling: line 3: standin error\n");
  EXPECT_EQ(ReadFileBytes(Work("temp.ssl")), "a\n#standin-compile-error\n");
  EXPECT_FALSE(FileExists(Work("src dir/my script.int")));
  // A failed compile leaves the scripts folder's older compiled script untouched.
  EXPECT_EQ(ReadFileBytes(Scripts() + "/my script.int"), "older\n");
}

// A compiler that reports success without writing "temp.int", and a "temp.int" that cannot take
// its name: the earlier compiled scripts beside the source and in the scripts folder stay.
TEST_F(ScriptCompilerTest, CompiledFileThatCannotBeRenamedIsReported) {
  // The marker makes the compiler report success without writing "temp.int", so CompileScriptToInt
  // returns true but the file beside the source is not replaced.
  std::string script = Prepare("#standin-compile-silent\n");
  WriteFileBytes(Work("src dir/my script.int"), "older beside\n");
  WriteFileBytes(Scripts() + "/my script.int", "older\n");

  EXPECT_TRUE(compiler_.CompileScriptToInt(script));
  EXPECT_EQ(Printed(), "Error while renaming file!\n");
  EXPECT_FALSE(FileExists(Work("temp.ssl")));
  EXPECT_EQ(ReadFileBytes(Work("src dir/my script.int")), "older beside\n");

  console_.str("");
  // compiledBeside_ is false after such a compile, so CompileIntoScriptsFolder refuses to move the
  // older file beside the source.
  EXPECT_FALSE(compiler_.CompileIntoScriptsFolder(script));
  EXPECT_EQ(Printed(), "Error while renaming file!\n");
  EXPECT_EQ(ReadFileBytes(Work("src dir/my script.int")), "older beside\n");
  EXPECT_EQ(ReadFileBytes(Scripts() + "/my script.int"), "older\n");

  // A folder in the way of the rename: nothing of an earlier run is moved in its place.
  WriteFileBytes(script, "procedure start;\n");
  // A folder with the target's name makes the rename throw FileError, which is caught and reported
  // as the same line.
  fs::remove(Work("src dir/my script.int"));
  fs::create_directory(Work("src dir/my script.int"));
  console_.str("");
  EXPECT_FALSE(compiler_.CompileIntoScriptsFolder(script));
  EXPECT_EQ(Printed(), "Error while renaming file!\n");
  EXPECT_EQ(ReadFileBytes(Scripts() + "/my script.int"), "older\n");
}

// Both a missing preprocessor and one that writes nothing leave no "temp.ssl"; LastFailure tells
// them apart by whether the tool file exists.
TEST_F(ScriptCompilerTest, PreprocessorThatMakesNoOutputFailsSilently) {
  struct Case {
    const char* name;
    bool installed;
    std::string text;
  } cases[] = {
      {"missing", false, "z\n"},
      {"failing", true, "#standin-preprocess-fail\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Plugins() + "/WCC.EXE");
    // The library stays as the first case installed it (Windows keeps a loaded library's file).
    Install(c.installed, fs::exists(Plugins() + "/ScriptCompiler.dll") ? Library::None : Library::Full);
    ASSERT_TRUE(compiler_.LoadScriptCompiler(Plugins()));
    WriteFileBytes(Work("s.ssl"), c.text);
    // Left over from an earlier failed compile of another script.
    WriteFileBytes(Work("temp.ssl"), "stale\n");
    WriteFileBytes(Work("temp.int"), "stale\n");
    console_.str("");

    EXPECT_FALSE(compiler_.CompileIntoScriptsFolder(Work("s.ssl")));

    EXPECT_EQ(Printed(), "");
    // The caller is told why, with the preprocessor's file.
    EXPECT_EQ(compiler_.LastFailure(), "the preprocessor " + Plugins() + platform::testing::Sep() + "WCC.EXE " +
                                           (c.installed ? "wrote no temp.ssl" : "was not found"));
    EXPECT_FALSE(FileExists(Work("s.int")));
    EXPECT_FALSE(FileExists(Scripts() + "/s.int"));
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(ScriptCompilerTest, LibraryThatCannotLoadPrintsItsLine) {
  Install(true, Library::None);
  WriteFileBytes(Work("s.ssl"), "z\n");

  // The file is absent, so the reason is "not found" rather than the system's load error.
  EXPECT_FALSE(compiler_.LoadScriptCompiler(Plugins()));
  const std::string library = Plugins() + platform::testing::Sep() + "ScriptCompiler.dll";
  EXPECT_EQ(Printed(), "Compiler load failed, possibly looking from wrong directory. " + library + " not found.\n");
  // CompilerFolder is set even when the load fails, so PreprocessorPath still points into it.
  EXPECT_EQ(compiler_.CompilerFolder, Plugins());

  console_.str("");
  EXPECT_FALSE(compiler_.CompileIntoScriptsFolder(Work("s.ssl")));
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(compiler_.LastFailure(), library + " not found");
  // The preprocessor runs before the library is checked, so its output exists even though no
  // compile happened.
  EXPECT_TRUE(FileExists(Work("temp.ssl")));
}

TEST_F(ScriptCompilerTest, LibraryWithoutCompileFileIsNotCalled) {
  Install(true, Library::WithoutCompileFile);
  WriteFileBytes(Work("s.ssl"), "z\n");

  EXPECT_FALSE(compiler_.LoadScriptCompiler(Plugins()));
  const std::string why = Plugins() + platform::testing::Sep() + "ScriptCompiler.dll has no export CompileFile";
  EXPECT_EQ(Printed(), "Compiler load failed: " + why + ".\n");
  console_.str("");
  EXPECT_FALSE(compiler_.CompileIntoScriptsFolder(Work("s.ssl")));
  EXPECT_EQ(Printed(), "");
  // With no compiler loaded, LastFailure repeats the load's reason.
  EXPECT_EQ(compiler_.LastFailure(), why);
  EXPECT_TRUE(FileExists(Work("temp.ssl")));
}

TEST_F(ScriptCompilerTest, ExceptionWhileStartingThePreprocessorIsShownInABox) {
  std::string script = Prepare("z\n");
  // The zero byte inside the path makes starting the preprocessor throw; RunPreprocessor catches
  // it and shows the message in a box.
  std::string broken = script + std::string(1, '\0') + "x";

  // No "temp.ssl" is written, so the compile fails after the box.
  EXPECT_FALSE(compiler_.CompileScriptToInt(broken));

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Error");
  EXPECT_EQ(boxes_[0].text, "[COMPILER]\r\nException occured:\r\n\r\n"
                            "A program argument holds a zero byte: \"" + script + "\"");
  EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::Ok);
  EXPECT_EQ(Printed(), "");
}

// The free functions share the one static bridge, which prints to std::cout and keeps its state
// for the rest of the process.
TEST_F(ScriptCompilerTest, ProcessWideBridgeServesTheFreeFunctions) {
  Install(true, Library::Full);
  WriteFileBytes(Work("p.ssl"), "p\n");
  ScriptsFolder() = Scripts();

  EXPECT_TRUE(LoadScriptCompiler(Plugins()));
  EXPECT_EQ(CompilerFolder(), Plugins());
  EXPECT_TRUE(CompileIntoScriptsFolder(Work("p.ssl")));
  EXPECT_EQ(ReadFileBytes(Scripts() + "/p.int"), "compiled\np\n");
}

}  // namespace
}  // namespace ddf
