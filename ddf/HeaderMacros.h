#pragma once
// The macros of the game's headers that a script template includes. The preprocessor replaces
// them, in their own case, before the script compiler sees the script: an object-like macro
// ("#define NAME body") at every use of its name, a function-like one ("#define NAME(x) body")
// only where "(" follows the name. So a dialogue name that an object-like macro defines is no
// name of the script any more (a node BARTER becomes "procedure (0x20000);"), while a
// function-like one leaves a bare name alone (a node Reply is fine); a name that the script
// itself defines as a macro (a timed event, a local variable's LVAR_ name) would redefine a
// macro of either kind.
//
// The names come from the headers themselves when the configured headers folder holds the ones
// the template includes, their own #includes followed; otherwise from the lists of the game's
// maintained header set that the tool ships in its install folder, one name a line.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ddf {

extern const char* const kObjectMacroList;    // "header-macros.txt"
extern const char* const kFunctionMacroList;  // "header-function-macros.txt"

// Header files read for one template at most, its own and nested includes together: a folder of
// headers that include each other without end still ends.
constexpr size_t kMaxHeaderFiles = 1000;

class THeaderMacros {
 public:
  struct TMacro {
    bool FunctionLike = false;
    std::string Source;  // where it is defined, in words: "the header /h/sfall.h"
  };

  // The macro of exactly this name (case counts, as for the preprocessor); nullptr for none.
  const TMacro* Find(std::string_view name) const;
  size_t Count() const { return macros_.size(); }

  // A macro; a name defined before keeps its first definition.
  void Add(std::string_view name, bool functionLike, const std::string& source);
  // Adds the macros that a header's text defines.
  void AddDefinitions(std::string_view text, const std::string& source);
  // Adds every name of a list file (one a line) as a macro of one kind. Raises
  // platform::FileError when the file cannot be read.
  void AddList(const std::string& path, bool functionLike);

  // The names were read from the headers themselves, not from the shipped lists: a name that
  // they lack is one the preprocessor does not know.
  bool FromHeaders = false;

  // Empty when the names were read; otherwise a warning line that says why no names of the
  // game's headers are known, so that names are not checked against them.
  std::string Missing;

 private:
  std::unordered_map<std::string, TMacro> macros_;
};

// The file names of the #include directives of a template's or header's text, in order, as
// written between the quotes or angle brackets; comments and strings are skipped.
std::vector<std::string> IncludedFiles(std::string_view text);

// The macros of the headers that templateText includes, a "##HEADERS_PATH##" in an include
// standing for headersPath. Read from the headers when headersPath is a folder and every header
// that the template includes is found (as named, or in headersPath); a header's own includes are
// looked for beside it, then in headersPath, and skipped when missing (the preprocessor reports
// them). Otherwise the lists kObjectMacroList and kFunctionMacroList in listFolder. A
// template that includes nothing has no header macros.
THeaderMacros ReadHeaderMacros(std::string_view templateText, const std::string& headersPath,
                               const std::string& listFolder);
// The same for the template file at templatePath; a template that cannot be read has none (the
// writer reports it where it loads the template).
THeaderMacros ReadTemplateHeaderMacros(const std::string& templatePath, const std::string& headersPath,
                                       const std::string& listFolder);

}  // namespace ddf
