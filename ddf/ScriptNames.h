#pragma once
// The names a dialogue gives the script: its nodes, variables, skill checks, procedures and
// timed events become procedures, variables and macros of the script source. The script
// language takes only ASCII letters, digits and '_' in names, does not tell case apart, and
// keeps procedures, variables and macros in one namespace, which its reserved words, its
// built-in procedures and the script template's own names share. So two names that differ only
// in what the script cannot hold, or in case, are one name there; the check below refuses such a
// dialogue before anything is written, naming the names as the dialogue wrote them.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ddf/DdfModel.h"
#include "ddf/HeaderMacros.h"

namespace ddf {

// name as a script identifier: every byte that is no ASCII letter, digit or '_' becomes '_'
// (the scanners' letters above 127 too). A name made only of those characters stays as it is.
std::string ScriptIdentifier(std::string_view name);
// The form in which the script compares names: the script identifier in lower case. Two names
// with one key are one name in the script.
std::string ScriptNameKey(std::string_view name);
// Whether script code holds a word whose key is key: a call or any other use of that name.
bool CodeUsesName(std::string_view code, std::string_view key);
// Whether script code, outside its strings, holds spelling as a word of its own (no letter,
// digit, '_' or byte above 127 beside it): a name written as the dialogue spells it.
bool CodeHoldsSpelling(std::string_view code, std::string_view spelling);

// The procedures that the link targets "done" and "combat" become; the script template defines
// them (the end of the dialogue, and the end with the critter turning hostile).
inline constexpr std::string_view kDoneProcedure = "Node999";
inline constexpr std::string_view kCombatProcedure = "Node998";
// A link target as the script calls it: "done" and "combat" (exactly so) become kDoneProcedure
// and kCombatProcedure; any other target is the name of a procedure.
std::string_view LinkTargetProcedure(std::string_view target);

// The names of one dialogue's script, gathered one by one. Case is not told apart.
class TScriptNames {
 public:
  // The names templateText defines itself: its procedures, variables and macros
  // ("procedure start;", "variable x;", "#define NAME ..."); comments and strings are skipped,
  // and a name that a placeholder completes ("SCRIPT_##SCRNUM##") is none of its own.
  void AddTemplateNames(std::string_view templateText);

  // The macros of the headers that the template includes, which later names are checked against.
  void UseHeaderMacros(THeaderMacros macros) { headerMacros_ = std::move(macros); }

  // One name of the dialogue: what it names ("node", "variable", ...), the name as the
  // dialogue wrote it, and the name the script gets. Raises platform::TextError, naming both
  // names as written, when the script name meets one added before, a name of the template, a
  // reserved word or built-in procedure of the script language, or an object-like macro of the
  // headers (in its own case). An empty name (left by a syntax error, already reported) is not
  // checked.
  void Add(std::string_view what, std::string_view name, const std::string& scriptName) {
    AddName(what, name, scriptName, false);
  }
  void Add(std::string_view what, std::string_view name) { Add(what, name, ScriptIdentifier(name)); }
  // The same for a name that the script defines as a macro (a timed event): a macro of the
  // headers of either kind is refused, since the definition would replace it.
  void AddMacro(std::string_view what, std::string_view name) { AddName(what, name, ScriptIdentifier(name), true); }
  // A variable of the dialogue; a local one is known to the script as the macro "LVAR_" + name.
  void AddVariable(std::string_view name, bool local);
  // The names the template file at path defines; a file that cannot be read adds none (the
  // writer reports it when it loads the template).
  void AddTemplateFile(const std::string& path);

  // Who holds a name: a name of the dialogue, of the template or of the script language.
  struct TOwner {
    std::string What;  // "node", "procedure", ...; for a word of the language what it is
    std::string Name;  // as written
    std::string ScriptName;
    bool FromDialogue = true;
  };
  // Who holds the script name scriptName, compared as the script compares names; null for a
  // name that nothing defines.
  const TOwner* Find(std::string_view scriptName) const;
  // Whether the script has a procedure of this script name to call: a node, float node, skill
  // check or procedure added before, a procedure of the template, or kDoneProcedure or
  // kCombatProcedure.
  bool IsProcedure(std::string_view scriptName) const;
  // Whether the script can read a value under this script name: a variable of the dialogue added
  // before (not a local one, which is known by its macro), a variable or macro of the template, a
  // macro of the headers or a built-in of the script language that takes no argument.
  bool IsValue(std::string_view scriptName) const;

 private:
  void AddName(std::string_view what, std::string_view name, const std::string& scriptName, bool macro);

  std::unordered_map<std::string, TOwner> names_;  // by the script name's key (ScriptNameKey)
  THeaderMacros headerMacros_;
};

// Checks every name that the DDF model gives the script, with the names that the template text
// defines and the macros of the headers it includes; raises platform::TextError at the first
// clash. The names, for finding what a name of the script is.
TScriptNames CheckScriptNames(const TDdfModel& Model, std::string_view templateText, THeaderMacros macros = {});
// The same with the template file that the model's header names.
TScriptNames CheckScriptNames(const TDdfModel& Model, THeaderMacros macros = {});

// The model with every name made a script identifier (nodes, link targets, start targets, skill
// checks and their targets, variables, procedures, timed events, the script ID and the variables
// joined into message texts). Empty when every name is one already, as in any text without
// letters above 127, so that such a text is written from the model itself.
std::optional<TDdfModel> WithScriptIdentifiers(const TDdfModel& Model);

}  // namespace ddf
