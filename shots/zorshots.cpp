// Shows every window of the system in turn, filled as a user would see it at work, so that
// scripts/screenshots.sh can take its picture. For each window given on the command line (all
// when none is given) it writes "<folder>/<name>.ready" holding the window's place on the screen
// ("left top width height") once the window is drawn, then waits until "<folder>/<name>.done"
// exists (at most a minute) and goes on with the next one.
//
//   zorshots.exe <folder> <helpdata folder> [settings|scanner|upload|generator|help ...]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/helpscreen.h"
#include "platform/files.h"
#include "plugins/export/exportcfg.h"
#include "plugins/marlin/chtoolwin.h"
#include "plugins/pelican/ftpwnd.h"
#include "plugins/tessel/plgwind.h"

namespace {

// Runs the thread's message loop for about the given time. Each pass hands every queued message to
// its window and then sleeps 20 ms, so windows get drawn and respond while the program waits. The
// time is checked before each pass, so Pump(20) makes one or two passes and Pump(0) makes none.
void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Builds the settings window with its file names, texts and start-node list set directly. The
// caller shows the form and owns it.
std::unique_ptr<ui::Form> Settings() {
  auto form = std::make_unique<osprey::TForm1>();
  osprey::TForm1& f = *form;
  f.OnShow = nullptr;  // the start nodes are filled here, not from an export
  osprey::SetFileName(f["LMDFileOpenEdit1"], "C:\\Fallout2\\dev\\scripts\\dcvic.ssl");
  osprey::SetFileName(f["LMDFileOpenEdit2"], "C:\\Fallout2\\dev\\text\\english\\dialog\\dcvic.msg");
  osprey::SetFileName(f["LMDFileOpenEdit3"], "C:\\Program Files\\ZOR\\ssltemplates\\default.ssl");
  f["Edit1"].Text = "Vic";
  f["Edit2"].Text = "Vic the trader, held in the Den by Metzger.";
  f["Edit3"].Text = "The Den";
  f["Edit4"].Text = "SCRIPT_DCVIC";
  f["ComboBox1"].Items = {"Start", "Node001", "Node002", "Node003"};
  // ItemIndex and Text are both set to the third entry, so the chosen row and the shown text
  // agree.
  f["ComboBox1"].ItemIndex = 2;
  f["ComboBox1"].Text = "Node002";
  f["Label13"].Caption = "You want to get me out of here? Metzger holds the key to my chain, and he does not give "
                         "anything away.";
  f["Memo1"].Text = "You see an old man in a worn leather coat.";
  f["Memo2"].Text = "You see Vic, the trader.";
  f["Memo3"].Text = "Vic is chained to the wall. His eyes follow every move you make.";
  return form;
}

std::unique_ptr<ui::Form> Scanner(marlin::ScannerOutput& out) {
  // The form keeps a reference to out, so out must outlive the form; main's NoOutput lives across
  // the whole loop.
  auto form = std::make_unique<marlin::TForm1>(out);
  marlin::TForm1& f = *form;
  f.SetRows({{"Node003", 1, "Speech check failed: go to Node009."},
             {"Node005", 0, "If lockpick test failed, go to Node011. Difficult."},
             {"Node012", 2, "science check failed, go to Node014"}});
  // The first row is selected, and the fields set below carry that row's notes, so the picture
  // shows one consistent selection.
  f.SelectRow(0);
  marlin::ScannerFields fields;
  fields.Notes = "Speech check failed: go to Node009.";
  fields.PlayerText = "Come on, Metzger owes me a favour. Let him go.";
  fields.FailureNode = "Node009";
  fields.SuccessNode = "Node004";
  fields.SkillIndex = 14;  // Speech
  fields.Modifier = 0;
  fields.Status = marlin::kParametersOkText;
  f.SetFields(fields);
  return form;
}

std::unique_ptr<ui::Form> Upload() {
  pelican::PelicanSettings settings;
  settings.WebBaseAddress = "http://zor.example.org";
  settings.UploadFolders = {"den", "klamath", "modoc"};
  auto form = std::make_unique<pelican::Tform1>(settings);
  pelican::Tform1& f = *form;
  f["JvMarkupLabel1"].Caption =
      pelican::DialogueInfoText(pelican::kInfoTemplate, "C:\\Fallout2\\dev\\dialogue\\dcvic.dlg", "Vic", "The Den",
                                " Vic the trader", 42);
  f["Label1"].Caption = "> STOR dcvic.dlg";
  // With Position 12288 of Max 30720 the bar is drawn 40 percent full.
  f["ProgressBar1"].Max = 30720;
  f["ProgressBar1"].Position = 12288;
  f["Memo1"].Text = "http://zor.example.org/project/dialogue/den/dcvic.dlg";
  return form;
}

std::unique_ptr<ui::Form> Generator() {
  auto form = std::make_unique<tessel::Tplgwnd>();
  tessel::Tplgwnd& f = *form;
  f["plgName"].Text = "Quest log";
  f["plgdesc"].Text = "Lists the quests that a dialogue starts\r\nand the nodes that end them.";
  f["appdesc"].Text = "Shows the quests of the dialogue";
  f["auth"].Text = "A. Modder";
  f["CheckBox2"].Checked = true;
  f["CheckBox3"].Checked = true;
  f["JvHotKey1"].Text = "Ctrl+Q";
  f["CheckBox1"].Checked = true;
  f["output"].Text = "C:\\Fallout2\\dev\\plugins\\QuestLog.dpr";
  return form;
}

std::unique_ptr<ui::Form> Help(const std::string& helpFolder) {
  auto form = std::make_unique<host::TForm28>();
  // FindWindowA in main looks the window up by this caption, so it must match the shown title.
  form->Caption = "Help - zormake";
  (*form)["Memo1"].Text = platform::ReadFileBytes(helpFolder + "/zormake_help.rtf");
  return form;
}

// Scanner output whose three hooks do nothing, so the scanner form can be shown without running
// scripts or printing messages.
class NoOutput : public marlin::ScannerOutput {
 public:
  void ExecuteScript(const std::string&) override {}
  void DebugMessage(const std::string&) override {}
  void WarningBox(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  // Without a target folder and a help folder it prints usage and exits with 2.
  if (argc < 3) {
    std::fprintf(stderr, "usage: zorshots <folder> <helpdata folder> [window...]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string helpFolder = argv[2];
  std::vector<std::string> names(argv + 3, argv + argc);
  // With no window names given, all five windows are shown in this order.
  if (names.empty()) names = {"settings", "scanner", "upload", "generator", "help"};
  NoOutput out;
  for (const std::string& name : names) {
    // Maps each name to its builder. An unknown name yields null, and the check below then exits
    // with 2, after the windows before it have already been shown.
    std::unique_ptr<ui::Form> form = name == "settings"    ? Settings()
                                     : name == "scanner"   ? Scanner(out)
                                     : name == "upload"    ? Upload()
                                     : name == "generator" ? Generator()
                                     : name == "help"      ? Help(helpFolder)
                                                           : nullptr;
    if (!form) {
      std::fprintf(stderr, "zorshots: no window named %s\n", name.c_str());
      return 2;
    }
    form->Show();
    // 800 ms of message handling lets the window draw before its place is read.
    Pump(800);
    RECT r{};
    // The window is found by class and caption. When none matches, r stays all zero and the ready
    // file holds "0 0 0 0".
    if (HWND hwnd = FindWindowA("ZorUiForm", form->Caption.c_str())) GetWindowRect(hwnd, &r);
    const std::filesystem::path done = folder / (name + ".done");
    // The ready file is written only after the rectangle is known, so its appearance tells the
    // script that the picture can be taken. If it cannot be opened, nothing is written, and the
    // wait below still runs its full length.
    if (FILE* ready = std::fopen((folder / (name + ".ready")).string().c_str(), "w")) {
      std::fprintf(ready, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
      std::fclose(ready);
    }
    // 3000 short pumps of at least 20 ms each make the one-minute limit. The loop ends early once
    // the done file exists.
    for (int i = 0; i < 3000 && !std::filesystem::exists(done); ++i) Pump(20);
    // The form is hidden here and destroyed when its pointer goes out of scope at the end of the
    // pass.
    form->Hide();
  }
  return 0;
}
