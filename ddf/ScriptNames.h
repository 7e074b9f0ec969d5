#pragma once
// The names a dialogue gives the script: its nodes, variables, skill checks, procedures and
// timed events become procedures, variables and macros of the script source, and its conditions
// and texts use names of the script. The script language takes only ASCII letters, digits and
// '_' in names. Two readers see the script: the preprocessor, which goes by case, and then the
// compiler, which does not. This one model of the script's names, with both levels, is what the
// converter and the DDF writer ask: it refuses a dialogue whose names clash where a reader meets
// them, before anything is written, naming the names as the dialogue wrote them, and it says
// which names that the script uses nothing defines.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ddf/DdfModel.h"
#include "ddf/HeaderMacros.h"

namespace ddf {

// Tables of names that are looked up by a view of the name, without a text of its own made first.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class T>
using TNameMap = std::unordered_map<std::string, T, TNameHash, std::equal_to<>>;
using TNameSet = std::unordered_set<std::string, TNameHash, std::equal_to<>>;

// name as a script identifier: every byte that is no ASCII letter, digit or '_' becomes '_'
// (the scanners' letters above 127 too). A name made only of those characters stays as it is.
std::string ScriptIdentifier(std::string_view name);
// The form in which the script compares names: the script identifier in lower case. Two names
// with one key are one name in the script.
std::string ScriptNameKey(std::string_view name);
// Whether script code holds a word whose key is key: a call or any other use of that name.
bool CodeUsesName(std::string_view code, std::string_view key);
// Whether script code, outside its strings and comments, holds spelling as a word of its own (no
// letter, digit, '_' or byte above 127 beside it): a name written as the dialogue spells it.
bool CodeHoldsSpelling(std::string_view code, std::string_view spelling);

// The first word of script code, outside its strings and comments, that holds a byte above 127:
// a name that the script cannot have (its compiler ends a name there). Empty for none.
std::string_view FirstHighLetterWord(std::string_view code);

// The procedures that the link targets "done" and "combat" become; the script template defines
// them (the end of the dialogue, and the end with the critter turning hostile).
inline constexpr std::string_view kDoneProcedure = "Node999";
inline constexpr std::string_view kCombatProcedure = "Node998";
// A link target as the script calls it: "done" and "combat" (exactly so) become kDoneProcedure
// and kCombatProcedure; any other target is the name of a procedure.
std::string_view LinkTargetProcedure(std::string_view target);

// The names of one dialogue's script, gathered one by one, at the two levels at which the
// script's readers meet them. The preprocessor comes first and goes by case: a macro (of the
// headers, of the template, or one the dialogue defines: a timed event, a local variable's
// LVAR_ name) replaces every use of its exact name, a function-like one only where "(" follows,
// and what it replaces never reaches the compiler. The compiler then ignores case, and keeps
// procedures and variables in one namespace with its reserved words and built-in procedures. A
// clash is refused only where one of the two really meets it: a timed event Tick beside a node
// tick is fine, a node BARTER (a macro of the headers) is not.
class TScriptNames {
 public:
  // The names templateText defines itself: its procedures and variables ("procedure start;",
  // "variable x;") and its macros ("#define NAME ..."), and every word it uses; comments and
  // strings are skipped, and a name that a placeholder completes ("SCRIPT_##SCRNUM##") is none
  // of its own.
  void AddTemplateNames(std::string_view templateText);

  // The macros of the headers that the template includes, which later names are checked against.
  void UseHeaderMacros(THeaderMacros macros) {
    headerMacros_ = std::move(macros);
    ForgetFaults();
  }
  // Whether the macros were read from the headers themselves: then a name that nothing defines
  // is known to be missing; with only the shipped lists a mod's own headers may define it.
  bool KnowsEveryMacro() const { return headerMacros_.FromHeaders; }
  // Whether any macro of the headers is known: without, the names that the script uses are not
  // checked at all (the warning of HeaderMacros says why).
  bool KnowsMacros() const { return headerMacros_.FromHeaders || headerMacros_.Count() > 0; }

  // One name of the dialogue that the compiler sees (a node, float node, skill check, procedure
  // or variable): what it names, the name as the dialogue wrote it, and the name the script gets.
  // Raises platform::TextError, naming both names as written, when the script name meets, with
  // case, a macro that the preprocessor puts in its place (an object-like macro of the headers,
  // a macro of the template or one the dialogue defines), or, without case, a name added before,
  // a procedure or variable of the template, or a reserved word or built-in procedure of the
  // script language. An empty name (left by a syntax error, already reported) is not checked.
  void Add(std::string_view what, std::string_view name, const std::string& scriptName) {
    AddName(what, name, scriptName, false);
  }
  void Add(std::string_view what, std::string_view name) { Add(what, name, ScriptIdentifier(name)); }
  // The same for a name that the script defines as a macro (a timed event). It is refused where
  // the preprocessor would put its value in the place of another name of the same spelling: a
  // macro of the headers of either kind (which the definition would replace), a macro or any
  // other word of the template, a name of the dialogue, or a word of the script language as the
  // script writes it.
  void AddMacro(std::string_view what, std::string_view name) { AddName(what, name, ScriptIdentifier(name), true); }
  // A variable of the dialogue; a local one is known to the script only as the macro "LVAR_" +
  // name, with the case of its name.
  void AddVariable(std::string_view name, bool local);
  // The macros that script code of the dialogue defines itself ("#define X ..." in custom code).
  void AddCodeMacros(std::string_view code);
  // The names the template file at path defines; a file that cannot be read adds none (the
  // writer reports it when it loads the template).
  void AddTemplateFile(const std::string& path);

  // Room for count more names at the compiler's level, so that a large dialogue's table is not
  // made anew as it grows.
  void Reserve(size_t count) { names_.reserve(names_.size() + count); }

  // Who holds a name: a name of the dialogue, of the template or of the script language.
  struct TOwner {
    std::string What;  // "node", "procedure", ...; for a word of the language what it is
    std::string Name;  // as written
    std::string ScriptName;
    bool FromDialogue = true;
  };
  // Who holds the script name scriptName at the compiler's level, compared as the compiler
  // compares names; null for a name that nothing defines there.
  const TOwner* Find(std::string_view scriptName) const;
  // Whether the script has a procedure of this script name to call: a node, float node, skill
  // check or procedure added before, a procedure of the template, or kDoneProcedure or
  // kCombatProcedure.
  bool IsProcedure(std::string_view scriptName) const;
  // Whether the script can read a value under this script name: a variable of the dialogue added
  // before (not a local one, which is known by its macro), a variable or macro of the template, a
  // macro of the headers or a built-in of the script language that takes no argument.
  bool IsValue(std::string_view scriptName) const { return ValueFault(scriptName).empty(); }
  // Why a text cannot read a value under this script name, in words that start with the name;
  // empty when it can (IsValue).
  std::string ValueFault(std::string_view scriptName) const;
  // Why script code cannot use this name, in words that start with the name; empty when the
  // preprocessor or the compiler knows it. With call the name stands before "(": then a
  // function-like macro or any built-in serves too.
  std::string NameFault(std::string_view name, bool call) const;
  // The first name that script code uses, outside its strings and comments, that nothing
  // defines, with why (NameFault); empty when every one is known.
  std::string CodeNameFault(std::string_view code) const;

 private:
  void AddName(std::string_view what, std::string_view name, const std::string& scriptName, bool macro);
  [[noreturn]] void RefuseMacroOver(const TOwner& name, const TOwner& macro) const;
  std::string WorkOutValueFault(std::string_view scriptName) const;
  std::string WorkOutNameFault(std::string_view name, bool call) const;
  // What the faults of a name were found to be: a large dialogue asks for the same few names at
  // every condition and text. Emptied whenever a name is added.
  enum TFaultKind { kBareName, kCalledName, kValueName };
  const std::string& CachedFault(std::string_view name, TFaultKind kind) const;
  void ForgetFaults() {
    if (!faults_.empty()) faults_.clear();
  }

  TNameMap<TOwner> names_;   // the compiler's, by the script name's key
  TNameMap<TOwner> macros_;  // the template's and the dialogue's, by name
  TNameSet templateWords_;   // every word the template uses, as written
  THeaderMacros headerMacros_;
  struct TFaults {
    std::array<std::optional<std::string>, 3> ByKind;
  };
  mutable TNameMap<TFaults> faults_;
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
