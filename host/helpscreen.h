#pragma once
// The help window: a rich-text page from the folder "helpdata" beside the host's executable, with
// a "Close" button and links that go to the system's opener. Plug-ins open one through the export
// HelpSystem (a new window per call); the editor's help buttons share HelpButtonClick, which looks
// the page up in "help_data.ini" and shows it in Form28.
#include <memory>
#include <string>

#include "platform/ini.h"
#include "ui/forms.h"

namespace host {

inline constexpr const char* kHelpDataIniName = "help_data.ini";
inline constexpr const char* kHelpMainSection = "help_data_main";

// Where the help folder lies; empty (the default) means "helpdata" in the executable's folder.
// Tests point it into a folder of their own.
extern std::string HelpFolderName;
// The help folder, with a separator at the end.
std::string HelpFolder();

class TForm28 : public ui::Form {
 public:
  // owner: the component that the window belongs to (opaque here); null for none.
  explicit TForm28(void* owner = nullptr);

  void* Owner;

  // Sets the caption, logs the page and loads it, replacing what the window showed. A page that
  // cannot be read raises FileError after the caption and the log line; the old page stays.
  void DisplayHelp(const std::string& Caption, const std::string& HelpFile);
  void Memo1URLClick(const std::string& URLText);
  void Button1Click();
  void FormCreate();
};

// What a help button tells about itself: the component name of the window that holds it and of
// the control it sits on.
struct HelpButtonSender {
  std::string OwnerName;
  std::string ParentName;
};

// The application's help window for the help buttons; the editor creates it, zormake never does.
extern TForm28* Form28;

// The number of the section's "Button<i>Parent" entry that names parent (the last one wins), -1
// when none does.
int FindHelpButtonIndex(const platform::IniFile& HelpDataIni, const std::string& section,
                        const std::string& parent);
// Looks the button's page up in "help_data.ini" and shows it in Form28. Without Form28 the lookup
// and its log line still happen, but nothing is shown.
void HelpButtonClick(const HelpButtonSender& Sender);

// A new help window kept by the host until FreeHelpWindows; every call makes a further one.
TForm28& CreateHelpWindow(void* owner);
// Destroys every window that CreateHelpWindow made.
void FreeHelpWindows();
// How many of them live.
size_t HelpWindowCount();

}  // namespace host
