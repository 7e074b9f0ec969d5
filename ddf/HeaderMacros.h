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
// the template includes, read as the C preprocessor reads them (conditional blocks, #undef,
// continued lines, comments), so that the set is the one that "cpp -dM" prints for them; otherwise
// from the lists of the game's maintained header set that the tool ships in its install folder,
// one name a line (scripts/header-lists.sh makes them).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ddf {

extern const char* const kObjectMacroList;    // "header-macros.txt"
extern const char* const kFunctionMacroList;  // "header-function-macros.txt"

// How much one reading of a template's headers takes at most; past a bound the reading fails
// with a platform::FileError that names the bound and the header where it was passed. A header
// that is included again costs nothing when its include guard is defined.
constexpr size_t kMaxHeaderFiles = 1000;              // distinct header files
constexpr size_t kMaxHeaderBytes = size_t{64} << 20;  // their text together
constexpr size_t kMaxIncludeDepth = 200;              // includes within includes, as GNU cpp allows
constexpr size_t kMaxHeaderInclusions = 100000;       // headers entered and read through, in all
struct THeaderBounds {
  size_t Files = kMaxHeaderFiles;
  size_t Bytes = kMaxHeaderBytes;
  size_t Depth = kMaxIncludeDepth;
  size_t Inclusions = kMaxHeaderInclusions;
  bool operator==(const THeaderBounds&) const = default;
};

// A set of macro names. Copies share one table, so handing the set on costs nothing; a copy that
// is added to gets a table of its own first.
class THeaderMacros {
 public:
  struct TMacro {
    bool FunctionLike = false;
    std::string Source;  // where it is defined, in words: "the header /h/sfall.h"
  };

  // The macro of exactly this name (case counts, as for the preprocessor); nullptr for none.
  const TMacro* Find(std::string_view name) const;
  size_t Count() const;
  // The names of one kind, in byte order (as the shipped lists are).
  std::vector<std::string> Names(bool functionLike) const;

  // A macro; a name defined before keeps its first definition.
  void Add(std::string_view name, bool functionLike, const std::string& source);
  // Adds the macros that a header's text defines when the preprocessor reads it alone (its
  // #includes are not followed).
  void AddDefinitions(std::string_view text, const std::string& source);
  // Adds every name of a list file (one a line) as a macro of one kind. Raises
  // platform::FileError when the file cannot be read.
  void AddList(const std::string& path, bool functionLike);

  // Empty when the names were read; otherwise a warning line that says why no names of the
  // game's headers are known, so that names are not checked against them.
  std::string Missing;

  struct TTable;  // the names and the bytes they are kept in

 private:
  TTable& Own();
  std::shared_ptr<TTable> table_;
};

// The file names of the #include directives of a template's or header's text, in order, as
// written between the quotes or angle brackets, whatever conditional block they stand in;
// comments and strings are skipped.
std::vector<std::string> IncludedFiles(std::string_view text);

// The macros of the headers that templateText includes, a "##HEADERS_PATH##" in an include
// standing for headersPath. The template is read as the preprocessor reads the script made from
// it: its own definitions and conditions count for the headers, but only the macros that a
// header defines and that are still defined at the end are in the set. Read from the headers
// when headersPath is a folder and every header that the template includes is found (as named,
// or in headersPath); a header's own includes are looked for as the preprocessor looks for them
// ("x.h" beside it, then in headersPath; <x.h> in headersPath) and skipped when missing (the
// preprocessor reports them). Otherwise the lists kObjectMacroList and kFunctionMacroList in
// listFolder. A template that includes nothing has no header macros. Raises platform::FileError
// when the headers pass one of bounds.
THeaderMacros ReadHeaderMacros(std::string_view templateText, const std::string& headersPath,
                               const std::string& listFolder, const THeaderBounds& bounds = {});
// The same for the template file at templatePath; a template that cannot be read has none (the
// writer reports it where it loads the template).
THeaderMacros ReadTemplateHeaderMacros(const std::string& templatePath, const std::string& headersPath,
                                       const std::string& listFolder);

// One run of the program: while it lives, ReadHeaderMacros reads the headers or the lists for a
// template once, and every later call for the same template, folder and lists gets the same set
// (the converter and the DDF writer both ask). Without one every call reads anew. Runs may nest;
// the innermost counts.
class THeaderMacroRun {
 public:
  THeaderMacroRun();
  ~THeaderMacroRun();
  THeaderMacroRun(const THeaderMacroRun&) = delete;
  THeaderMacroRun& operator=(const THeaderMacroRun&) = delete;

  // How many sets this run has read.
  size_t Readings() const;

  struct TState;

 private:
  std::unique_ptr<TState> state_;
};

}  // namespace ddf
