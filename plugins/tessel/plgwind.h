#pragma once
// The project generator's dialog: the user names and describes a new plug-in, picks its menu
// shortcut and its optional entry points and the output file; OK fills the project template
// "\plugins\Plugintemplate.txt" below the editor's base folder and saves the result there.
#include <cstddef>
#include <memory>
#include <string>

#include "ui/forms.h"

namespace tessel {

// What the user entered, as the template's placeholders take it.
struct TemplateValues {
  std::string ShortCut;     // "<shortcut>"
  std::string PluginName;   // "<pluginname>"
  std::string Author;       // "<author>"
  std::string PluginDesc;   // "<plugindesc>"
  std::string AppDesc;      // "<pluginappdesc>"
  std::string LibName;      // "<libname>"
  bool PluginUpdate = false;    // CheckBox2
  bool PluginClose = false;     // CheckBox3
  bool DebugIntercept = false;  // CheckBox4
  bool PluginConfig = false;    // CheckBox5
  bool AddToMenu = false;       // CheckBox1
};

// The template text with every placeholder filled, in the fixed order, each line ended by CR LF.
std::string FillPluginTemplate(const std::string& templateText, const TemplateValues& values);

// The longest library name made: Free Pascal tells identifiers apart by this many characters.
inline constexpr size_t kMaxLibraryName = 127;

// The library name for the output file: its name without folder and extension as a Pascal
// identifier, each run of characters other than ASCII letters, digits and "_" one "_", and a "_"
// put before it while it starts with a digit, is a reserved word, or is a name that the code of
// the template or of a snippet uses (the template's units, types and functions); empty when the
// name holds no letter or digit.
std::string LibraryName(const std::string& outputFile, const std::string& templateText = "");

class Tplgwnd : public ui::Form {
 public:
  Tplgwnd();
  // OK: fills the template and saves it under the output name, then closes with OK; without a
  // name, or without a library name that can be made of it, a warning and the dialog stays open.
  void Button1Click();
  TemplateValues Values(const std::string& templateText);
};

// The base folder of the last RunPlugin call (at most 255 characters).
extern std::string PluginBasePath;
// The dialog of the running RunPlugin call; null outside one.
extern Tplgwnd* PluginWindow;

// RunPlugin's work: a new dialog for basepath, shown modally and freed when it closes.
void RunPluginWindow(const std::string& basepath);

}  // namespace tessel
