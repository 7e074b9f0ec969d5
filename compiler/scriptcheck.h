#pragma once
// The check of a generated script against the game's tool chain, for the tests: the script is
// preprocessed with GNU cpp against a header folder, and the preprocessed text is held to the
// script compiler's rules on names. Names are case-insensitive and variables, procedures and
// macros share one namespace, so a name may be declared only once whatever its case; every name
// that is left after preprocessing must be a keyword or built-in function of the compiler, a
// declared variable or a procedure declared before it is used.
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ddf/test_support.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace compiler::scriptcheck {

// Keywords of the script language and functions built into the compiler (no header needed).
inline const std::vector<std::string> kCompilerNames = {
    // the language
    "procedure", "begin", "end", "if", "then", "else", "variable", "import", "export", "call",
    "and", "or", "not", "while", "do", "return",
    // built into the compiler
    "start_gdialog", "gSay_Start", "gSay_End", "end_dialogue", "gSay_Reply", "gSay_Message",
    "giQ_Option", "set_local_var", "local_var", "roll_vs_skill", "is_success", "is_critical",
    "how_much", "fixed_param", "debug_msg", "message_str", "float_msg", "random", "display_msg",
    "dude_obj", "self_obj", "game_ticks", "add_timer_event", "obj_is_carrying_obj_pid",
    "item_caps_total",
    // further built-ins that the shipped conditions.ini (stats, skills, globals), the template
    // (the player's name) and the example (the bribe) call
    "get_critter_stat", "has_skill", "global_var", "obj_name", "item_caps_adjust",
};

struct TToken {
  enum Kind { Name, Number, Text, Symbol } kind;
  std::string text;
};

// The tokens of preprocessed script text: names, numbers, strings and symbols (":=" and the
// two-character comparisons are one symbol).
inline std::vector<TToken> Tokens(const std::string& text) {
  std::vector<TToken> tokens;
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      tokens.push_back({TToken::Text, text.substr(i, j + 1 - i)});
      i = j + 1;
    } else if (isNameChar(c)) {
      size_t j = i;
      while (j < text.size() && (isNameChar(text[j]) || (c >= '0' && c <= '9' && text[j] == '.')))
        ++j;
      tokens.push_back({c >= '0' && c <= '9' ? TToken::Number : TToken::Name, text.substr(i, j - i)});
      i = j;
    } else {
      const std::string two = text.substr(i, 2);
      const bool pair = two == ":=" || two == "==" || two == "!=" || two == ">=" || two == "<=";
      tokens.push_back({TToken::Symbol, pair ? two : std::string(1, c)});
      i += pair ? 2 : 1;
    }
  }
  return tokens;
}

// The problems that the script compiler would report about the names of a preprocessed text,
// empty when there are none. Lines that start with "#define" or "#undef" (cpp's -dD output)
// declare macros.
inline std::vector<std::string> CheckNames(const std::string& preprocessed) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& text) {
    for (const std::string& p : problems)
      if (p == text) return;
    problems.push_back(text);
  };
  auto lower = [](const std::string& s) { return platform::LowerCase(s); };

  std::set<std::string> compiler;
  for (const std::string& name : kCompilerNames) compiler.insert(lower(name));

  // The macros, and the text without the directives. A function-like macro is expanded only
  // where "(" follows its name: a bare name of it is free for a procedure or variable.
  std::map<std::string, std::string> macros;  // lower-case name -> name
  std::set<std::string> functionMacros;       // lower-case names of the function-like ones
  std::string code;
  for (const std::string& line : platform::SplitLines(preprocessed)) {
    if (line.rfind("#define ", 0) == 0 || line.rfind("#undef ", 0) == 0) {
      const bool define = line[1] == 'd';
      size_t from = define ? 8 : 7, to = from;
      while (to < line.size() && line[to] != ' ' && line[to] != '(') ++to;
      const std::string name = line.substr(from, to - from);
      if (define && to < line.size() && line[to] == '(') functionMacros.insert(lower(name));
      if (!define) {
        macros.erase(lower(name));
        functionMacros.erase(lower(name));
      } else if (!macros.emplace(lower(name), name).second) {
        problem("declared twice: " + name);
      } else if (compiler.count(lower(name))) {
        problem("a name of the compiler declared: " + name);
      }
    } else {
      code += line + "\n";
    }
  }

  const std::vector<TToken> tokens = Tokens(code);
  std::map<std::string, std::string> globals;  // variables and procedures: lower-case -> kind
  std::set<std::string> declaredProcs, definedProcs, laterProcs;
  for (size_t i = 0; i + 1 < tokens.size(); ++i)
    if (lower(tokens[i].text) == "procedure") laterProcs.insert(lower(tokens[i + 1].text));

  // A new name of the shared namespace.
  auto declare = [&](const std::string& name, const std::string& kind) {
    const std::string key = lower(name);
    if (compiler.count(key)) {
      problem("a name of the compiler declared: " + name);
    } else if (macros.count(key) && !functionMacros.count(key)) {
      problem("declared twice: " + name + " (also a macro)");
    } else {
      auto [at, added] = globals.emplace(key, kind);
      if (!added && !(kind == "procedure" && at->second == "procedure"))
        problem("declared twice: " + name);
    }
  };
  auto use = [&](const std::string& name, const std::set<std::string>& locals) {
    const std::string key = lower(name);
    if (compiler.count(key) || globals.count(key) || locals.count(key)) return;
    if (laterProcs.count(key))
      problem("procedure used before it is declared: " + name);
    else
      problem("undefined name: " + name);
  };
  auto at = [&](size_t i) -> std::string { return i < tokens.size() ? tokens[i].text : ""; };

  size_t i = 0;
  // A variable declaration from its name on, up to and with its ";".
  auto variable = [&](bool imported, std::set<std::string>* locals) {
    const std::string name = at(i++);
    if (locals) {
      if (!locals->insert(lower(name)).second) problem("declared twice: " + name);
    } else {
      declare(name, "variable");
    }
    if (at(i) == ":=") {
      if (imported) problem("initial value on an imported variable: " + name);
      for (++i; i < tokens.size() && at(i) != ";"; ++i)
        if (tokens[i].kind == TToken::Name) use(tokens[i].text, locals ? *locals : std::set<std::string>{});
    }
    if (at(i) != ";") problem("\";\" expected after the variable " + name);
    ++i;
  };

  while (i < tokens.size()) {
    const std::string word = lower(at(i));
    if (word == "import" || word == "export") {
      if (lower(at(i + 1)) != "variable") problem("\"variable\" expected after " + at(i));
      i += 2;
      variable(word == "import", nullptr);
    } else if (word == "variable") {
      ++i;
      variable(false, nullptr);
    } else if (word == "procedure") {
      const std::string name = at(i + 1);
      const std::string key = lower(name);
      i += 2;
      if (at(i) == ";") {
        if (!declaredProcs.insert(key).second) problem("declared twice: " + name);
        declare(name, "procedure");
        ++i;
        continue;
      }
      if (lower(at(i)) != "begin") {
        problem("\"begin\" or \";\" expected after the procedure " + name);
        continue;
      }
      if (!definedProcs.insert(key).second) problem("defined twice: " + name);
      declare(name, "procedure");
      std::set<std::string> locals;
      int depth = 1;
      for (++i; i < tokens.size() && depth > 0;) {
        const std::string w = lower(at(i));
        if (tokens[i].kind != TToken::Name) {
          ++i;
        } else if (w == "begin") {
          ++depth, ++i;
        } else if (w == "end") {
          --depth, ++i;
        } else if (w == "variable") {
          ++i;
          variable(false, &locals);
        } else if (w == "procedure") {
          problem("procedure inside the procedure " + name);
          ++i;
        } else {
          use(at(i), locals);
          ++i;
        }
      }
      if (depth > 0) problem("begin without end in the procedure " + name);
    } else {
      problem("unexpected outside a procedure: " + at(i));
      ++i;
    }
  }
  for (const std::string& name : declaredProcs)
    if (!definedProcs.count(name)) problem("declared, never defined: " + name);
  return problems;
}

// The problems that the script compiler would report about the strings of a preprocessed text
// (cpp has taken out the comments), empty when there are none: each string read as the compiler
// reads it, with its line, its first characters and what is wrong.
inline std::vector<std::string> CheckStrings(const std::string& preprocessed) {
  std::vector<std::string> problems;
  int line = 1;
  for (size_t i = 0; i < preprocessed.size();) {
    const char c = preprocessed[i];
    if (c != '"') {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    const ddf::test::TSslString s = ddf::test::ReadSslString(preprocessed, i);
    if (!s.Problem.empty())
      problems.push_back("line " + std::to_string(line) + ": " + s.Problem + ": " + preprocessed.substr(i, 40));
    for (size_t k = i; k < s.End; ++k) line += preprocessed[k] == '\n';
    i = s.End;
  }
  return problems;
}

struct TPreprocessed {
  int code = -1;       // cpp's exit code
  std::string text;    // its output with the macro definitions (-dD)
  std::string errors;  // what it printed on stderr
};

// GNU cpp as the game's tool chain runs on Linux, against the header folder.
inline TPreprocessed Preprocess(const std::string& script, const std::string& headers) {
  const std::string out = script + ".i", err = script + ".err";
  const std::string command = "cpp -P -undef -nostdinc -dD -I'" + headers + "' '" + script +
                              "' -o '" + out + "' 2>'" + err + "'";
  TPreprocessed result;
  const int status = std::system(command.c_str());
  result.code = status == 0 ? 0 : (status == -1 ? -1 : WEXITSTATUS(status));
  if (platform::FileExists(out)) result.text = platform::ReadFileBytes(out);
  if (platform::FileExists(err)) result.errors = platform::ReadFileBytes(err);
  return result;
}

inline bool HavePreprocessor() { return std::system("cpp --version >/dev/null 2>&1") == 0; }

}  // namespace compiler::scriptcheck
