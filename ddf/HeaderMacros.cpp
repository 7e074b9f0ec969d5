#include "ddf/HeaderMacros.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/errors.h"
#include "platform/fileid.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace ddf {

const char* const kObjectMacroList = "header-macros.txt";
const char* const kFunctionMacroList = "header-function-macros.txt";

// ---------------------------------------------------------------------------------------------
// The set of names: one open-addressed table of views into a few large byte blocks, so that a
// list of thousands of names costs one file read and one table, not a heap string per name.

struct THeaderMacros::TTable {
  struct TSlot {
    const char* name = nullptr;
    size_t size = 0;
    const TMacro* macro = nullptr;  // nullptr: a free slot
    std::string_view Name() const { return {name, size}; }
  };
  static constexpr size_t kBlock = 64 * 1024;

  std::vector<TSlot> slots;        // a power of two of them, at most half used
  size_t count = 0;
  std::deque<std::string> bytes;   // whole list files, and blocks that other names are copied into
  size_t room = 0;                 // what the last block can still take without moving
  std::deque<TMacro> kinds;        // one per source and kind, shared by its names
  std::unordered_map<std::string, std::array<const TMacro*, 2>> kindOf;

  const TMacro* Kind(bool functionLike, const std::string& source) {
    std::array<const TMacro*, 2>& known = kindOf[source];
    const TMacro*& kind = known[functionLike ? 1 : 0];
    if (!kind) kind = &kinds.emplace_back(TMacro{functionLike, source});
    return kind;
  }

  // The bytes of a name where they stay while the table does.
  std::string_view Keep(std::string_view name) {
    if (name.size() > room) {
      room = std::max(kBlock, name.size());
      bytes.emplace_back().reserve(room);
    }
    std::string& block = bytes.back();
    const size_t at = block.size();
    block.append(name);
    room -= name.size();
    return std::string_view(block).substr(at, name.size());
  }

  const TSlot* Lookup(std::string_view name) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = std::hash<std::string_view>()(name) & mask;; i = (i + 1) & mask) {
      if (!slots[i].macro) return nullptr;
      if (slots[i].Name() == name) return &slots[i];
    }
  }

  // Adds name unless it is there; kept says that its bytes already lie in the table.
  void Put(std::string_view name, const TMacro* macro, bool kept) {
    if ((count + 1) * 2 > slots.size()) Grow();
    const size_t mask = slots.size() - 1;
    size_t i = std::hash<std::string_view>()(name) & mask;
    for (; slots[i].macro; i = (i + 1) & mask)
      if (slots[i].Name() == name) return;
    const std::string_view at = kept ? name : Keep(name);
    slots[i] = TSlot{at.data(), at.size(), macro};
    ++count;
  }

  void Grow() {
    std::vector<TSlot> old = std::move(slots);
    slots.assign(std::max<size_t>(64, old.size() * 2), TSlot{});
    const size_t mask = slots.size() - 1;
    for (const TSlot& s : old) {
      if (!s.macro) continue;
      size_t i = std::hash<std::string_view>()(s.Name()) & mask;
      while (slots[i].macro) i = (i + 1) & mask;
      slots[i] = s;
    }
  }
};

THeaderMacros::TTable& THeaderMacros::Own() {
  if (!table_) {
    table_ = std::make_shared<TTable>();
  } else if (table_.use_count() > 1) {
    auto copy = std::make_shared<TTable>();
    for (const TTable::TSlot& s : table_->slots)
      if (s.macro) copy->Put(s.Name(), copy->Kind(s.macro->FunctionLike, s.macro->Source), false);
    table_ = std::move(copy);
  }
  return *table_;
}

const THeaderMacros::TMacro* THeaderMacros::Find(std::string_view name) const {
  const TTable::TSlot* slot = table_ ? table_->Lookup(name) : nullptr;
  return slot ? slot->macro : nullptr;
}

size_t THeaderMacros::Count() const { return table_ ? table_->count : 0; }

std::vector<std::string> THeaderMacros::Names(bool functionLike) const {
  std::vector<std::string> names;
  if (table_)
    for (const TTable::TSlot& s : table_->slots)
      if (s.macro && s.macro->FunctionLike == functionLike) names.emplace_back(s.Name());
  std::sort(names.begin(), names.end());
  return names;
}

void THeaderMacros::Add(std::string_view name, bool functionLike, const std::string& source) {
  TTable& table = Own();
  table.Put(name, table.Kind(functionLike, source), false);
}

void THeaderMacros::AddList(const std::string& path, bool functionLike) {
  std::string text = platform::ReadFileBytes(path);
  TTable& table = Own();
  const TMacro* kind = table.Kind(functionLike, "the game's headers (" + platform::ExtractFileName(path) + ")");
  // The names stay in the file's own bytes.
  const std::string_view all = table.bytes.emplace_back(std::move(text));
  table.room = 0;
  for (size_t i = 0; i < all.size();) {
    size_t end = i;
    while (end < all.size() && all[end] != '\r' && all[end] != '\n') ++end;
    size_t first = i, last = end;
    while (first < last && static_cast<unsigned char>(all[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(all[last - 1]) <= ' ') --last;
    if (last > first) table.Put(all.substr(first, last - first), kind, true);
    i = end + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// The text of a header as the preprocessor's first steps leave it: lines joined, comments gone.

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The bytes that the scanner looks at one by one in each place; the others it takes in runs.
using TStops = std::array<bool, 256>;
constexpr TStops StopsAt(std::string_view bytes) {
  TStops stops{};
  for (char c : bytes) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}
constexpr TStops kTextStops = StopsAt("\\\r\n/\"'#");
constexpr TStops kBlockCommentStops = StopsAt("\\*");
constexpr TStops kLineEndStops = StopsAt("\\\r\n");
constexpr TStops kLiteralStops = StopsAt("\\\r\n\"'");

// Reads text as the preprocessor does before it looks at tokens: a line ends at CR LF, LF or a
// lone CR (each read as one '\n'), and a backslash at the end of a line joins the next one, also
// with blanks after it (GNU cpp takes those as a joined line too, with a warning).
class TCursor {
 public:
  explicit TCursor(std::string_view text, size_t at = 0) : t_(text), i_(at) { Join(); }
  bool AtEnd() const { return i_ >= t_.size(); }
  char Get() const { return AtEnd() ? '\0' : t_[i_] == '\r' ? '\n' : t_[i_]; }
  // The character after the current one.
  char After() const {
    TCursor next = *this;
    next.Advance();
    return next.Get();
  }
  void Advance() {
    if (AtEnd()) return;
    i_ += t_[i_] == '\r' && i_ + 1 < t_.size() && t_[i_ + 1] == '\n' ? 2 : 1;
    Join();
  }
  // The bytes up to the next one of stops (which must hold the backslash), passed over.
  std::string_view TakeRun(const TStops& stops) {
    const size_t from = i_;
    while (i_ < t_.size() && !stops[static_cast<unsigned char>(t_[i_])]) ++i_;
    const std::string_view run = t_.substr(from, i_ - from);
    Join();
    return run;
  }

 private:
  void Join() {
    while (i_ < t_.size() && t_[i_] == '\\') {
      size_t k = i_ + 1;
      while (k < t_.size() && IsBlank(t_[k])) ++k;
      if (k >= t_.size() || (t_[k] != '\r' && t_[k] != '\n')) return;
      i_ = k + (t_[k] == '\r' && k + 1 < t_.size() && t_[k + 1] == '\n' ? 2 : 1);
    }
  }

  std::string_view t_;
  size_t i_;
};

// From "/*" to after "*/" (or the end of the text), line ends inside included.
void SkipBlockComment(TCursor& c) {
  c.Advance();
  c.Advance();
  while (!c.AtEnd()) {
    c.TakeRun(kBlockCommentStops);
    if (c.Get() == '*' && c.After() == '/') {
      c.Advance();
      c.Advance();
      return;
    }
    c.Advance();
  }
}

// From "//" to the line's end, which stays (a joined line is part of the comment).
void SkipLineComment(TCursor& c) {
  while (!c.AtEnd() && c.Get() != '\n') {
    c.TakeRun(kLineEndStops);
    if (c.Get() != '\n') c.Advance();
  }
}

// A string or character literal from its quote to the closing one, or to the end of its line
// when it has none (then it is an error where the preprocessor reads it, but what follows on the
// line is no comment: "don't /*" opens none). out, when given, receives its bytes.
void TakeLiteral(TCursor& c, std::string* out) {
  const char quote = c.Get();
  if (out) *out += quote;
  c.Advance();
  while (!c.AtEnd()) {
    const std::string_view run = c.TakeRun(kLiteralStops);
    if (out) out->append(run);
    const char ch = c.Get();
    if (ch == '\n' || c.AtEnd()) return;
    if (out) *out += ch;
    c.Advance();
    if (ch == quote) return;
    if (ch == '\\' && !c.AtEnd() && c.Get() != '\n') {
      if (out) *out += c.Get();
      c.Advance();
    }
  }
}

struct TDirective {
  enum TKind : uint8_t { kDefine, kUndef, kInclude, kImport, kIf, kIfdef, kIfndef, kElif, kElse, kEndif, kPragma };
  TKind Kind;
  std::string Text;  // what follows the directive's name, without the blanks around it
};

// The directives that shape the macros; the rest (#error, #line, ...) change none.
struct TDirectiveName {
  const char* Name;
  TDirective::TKind Kind;
};
constexpr TDirectiveName kDirectives[] = {
    {"define", TDirective::kDefine}, {"undef", TDirective::kUndef},   {"include", TDirective::kInclude},
    {"import", TDirective::kImport}, {"if", TDirective::kIf},         {"ifdef", TDirective::kIfdef},
    {"ifndef", TDirective::kIfndef}, {"elif", TDirective::kElif},     {"else", TDirective::kElse},
    {"endif", TDirective::kEndif},   {"pragma", TDirective::kPragma},
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The name at the start of s (after blanks); empty when s starts with none.
std::string_view LeadingName(std::string_view s) {
  s = Trimmed(s);
  if (s.empty() || !IsNameStart(s[0])) return {};
  size_t end = 1;
  while (end < s.size() && IsNameChar(s[end])) ++end;
  return s.substr(0, end);
}

// The rest of a directive line after its "#": up to the line's end, a comment read as one blank
// (a block comment may run over line ends; the directive goes on after it).
std::string DirectiveLine(TCursor& c) {
  std::string d;
  while (!c.AtEnd()) {
    d.append(c.TakeRun(kTextStops));
    const char ch = c.Get();
    if (ch == '\n' || c.AtEnd()) break;
    if (ch == '/' && c.After() == '*') {
      SkipBlockComment(c);
      d += ' ';
    } else if (ch == '/' && c.After() == '/') {
      SkipLineComment(c);
    } else if (ch == '"' || ch == '\'') {
      TakeLiteral(c, &d);
    } else {
      d += ch;
      c.Advance();
    }
  }
  return d;
}

std::optional<TDirective> ParseDirective(std::string_view line) {
  const std::string_view word = LeadingName(line);
  for (const TDirectiveName& known : kDirectives)
    if (word == known.Name) {
      const std::string_view rest = Trimmed(line);
      return TDirective{known.Kind, std::string(Trimmed(rest.substr(word.size())))};
    }
  return std::nullopt;
}

// A file's directives in order, and its include guard: the macro of an "#ifndef X" (or
// "#if !defined X") whose "#endif" closes the file, with no #else, so that when X is defined the
// file defines nothing.
struct THeaderText {
  std::vector<TDirective> Directives;
  std::string Guard;
};

std::string GuardOf(const std::vector<TDirective>& ds) {
  if (ds.empty()) return std::string();
  std::string_view guard;
  if (ds[0].Kind == TDirective::kIfndef) {
    guard = LeadingName(ds[0].Text);
  } else if (ds[0].Kind == TDirective::kIf) {
    // "!defined X" or "!defined(X)", blanks anywhere.
    std::string compact;
    for (char c : ds[0].Text)
      if (!IsBlank(c)) compact += c;
    std::string_view s = compact;
    if (s.substr(0, 8) != "!defined") return std::string();
    s.remove_prefix(8);
    const bool paren = !s.empty() && s[0] == '(';
    if (paren) s.remove_prefix(1);
    if (paren) {
      if (s.empty() || s.back() != ')') return std::string();
      s.remove_suffix(1);
    }
    if (s.empty() || !IsNameStart(s[0]) || !std::all_of(s.begin(), s.end(), IsNameChar)) return std::string();
    // Without the parenthesis the name must have stood apart from "defined".
    if (!paren && LeadingName(std::string_view(ds[0].Text).substr(ds[0].Text.find("defined") + 7)) != s)
      return std::string();
    return std::string(s);
  }
  if (guard.empty()) return std::string();
  size_t depth = 0;
  for (size_t i = 0; i < ds.size(); ++i) {
    switch (ds[i].Kind) {
      case TDirective::kIf:
      case TDirective::kIfdef:
      case TDirective::kIfndef:
        ++depth;
        break;
      case TDirective::kElif:
      case TDirective::kElse:
        if (depth == 1) return std::string();
        break;
      case TDirective::kEndif:
        if (--depth == 0) return i + 1 == ds.size() ? std::string(guard) : std::string();
        break;
      default:
        break;
    }
  }
  return std::string();
}

THeaderText ReadDirectives(std::string_view text) {
  THeaderText h;
  TCursor c(text, text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
  bool lineStart = true;  // nothing but blanks and comments since the last line end
  while (!c.AtEnd()) {
    const std::string_view run = c.TakeRun(kTextStops);
    if (lineStart && !std::all_of(run.begin(), run.end(), IsBlank)) lineStart = false;
    if (c.AtEnd()) break;
    const char ch = c.Get();
    if (ch == '\n') {
      lineStart = true;
      c.Advance();
    } else if (IsBlank(ch)) {
      c.Advance();
    } else if (ch == '/' && c.After() == '*') {
      SkipBlockComment(c);
    } else if (ch == '/' && c.After() == '/') {
      SkipLineComment(c);
    } else if (ch == '#' && lineStart) {
      c.Advance();
      if (std::optional<TDirective> d = ParseDirective(DirectiveLine(c))) h.Directives.push_back(std::move(*d));
      lineStart = false;
    } else {
      lineStart = false;
      if (ch == '"' || ch == '\'')
        TakeLiteral(c, nullptr);
      else
        c.Advance();
    }
  }
  h.Guard = GuardOf(h.Directives);
  return h;
}

// The file named by an #include as written: between quotes or angle brackets.
struct TIncludeName {
  std::string Name;
  bool Angle = false;
};
std::optional<TIncludeName> WrittenIncludeName(std::string_view text) {
  if (text.empty() || (text[0] != '"' && text[0] != '<')) return std::nullopt;
  const size_t close = text.find(text[0] == '"' ? '"' : '>', 1);
  if (close == std::string_view::npos) return std::nullopt;
  return TIncludeName{std::string(text.substr(1, close - 1)), text[0] == '<'};
}

// ---------------------------------------------------------------------------------------------
// Tokens, macro expansion and the integer expressions of #if and #elif.

// A fault in an #if expression: the preprocessor reports it and takes the block as not taken.
struct TBadExpression {};

enum class TTok : uint8_t { Name, Number, Char, String, Punct, Mark };
struct TToken {
  TTok Kind = TTok::Punct;
  bool Space = false;  // blanks before it
  std::string Text;
  std::vector<std::string_view> Hide;  // macros that are not expanded again in it
};

bool IsPunct(const TToken& t, std::string_view p) { return t.Kind == TTok::Punct && t.Text == p; }

constexpr std::string_view kPunctuators[] = {"...", "<<=", ">>=", "##", "&&", "||", "==", "!=", "<=", ">=",
                                             "<<",  ">>",  "->",  "++", "--", "+=", "-=", "*=", "/=", "%=",
                                             "&=",  "|=",  "^=",  "<:", ":>", "<%", "%>", "%:"};

std::vector<TToken> Tokenize(std::string_view s) {
  std::vector<TToken> tokens;
  bool space = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (IsBlank(c) || c == '\n') {
      space = true;
      ++i;
      continue;
    }
    TToken t;
    t.Space = space;
    space = false;
    size_t end = i + 1;
    if (c == '"' || c == '\'' || (IsNameStart(c) && [&] {
          // a prefix of a wide or UTF literal: L'x', u8"x"
          size_t k = i;
          while (k < s.size() && IsNameChar(s[k])) ++k;
          const std::string_view prefix = s.substr(i, k - i);
          return k < s.size() && (s[k] == '"' || s[k] == '\'') &&
                 (prefix == "L" || prefix == "u" || prefix == "U" || prefix == "u8");
        }())) {
      size_t q = i;
      while (s[q] != '"' && s[q] != '\'') ++q;
      t.Kind = s[q] == '"' ? TTok::String : TTok::Char;
      end = q + 1;
      while (end < s.size() && s[end] != s[q]) end += s[end] == '\\' && end + 1 < s.size() ? 2 : 1;
      end = std::min(end + 1, s.size());
    } else if (IsNameStart(c)) {
      t.Kind = TTok::Name;
      while (end < s.size() && IsNameChar(s[end])) ++end;
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      t.Kind = TTok::Number;
      while (end < s.size()) {
        const char d = s[end];
        if ((d == '+' || d == '-') && (s[end - 1] == 'e' || s[end - 1] == 'E' || s[end - 1] == 'p' || s[end - 1] == 'P'))
          ++end;
        else if (IsNameChar(d) || d == '.')
          ++end;
        else
          break;
      }
    } else {
      t.Kind = TTok::Punct;
      for (std::string_view p : kPunctuators)
        if (s.substr(i, p.size()) == p) {
          end = i + p.size();
          break;
        }
    }
    t.Text = std::string(s.substr(i, end - i));
    tokens.push_back(std::move(t));
    i = end;
  }
  return tokens;
}

// A macro as the reader keeps it while it reads: its text after the name, which only an #if or a
// computed #include ever has to take apart.
struct THeaderFile;
struct TDefinition {
  std::string_view Text;             // "(params) body" for a function-like macro, else the body
  bool FunctionLike = false;
  const THeaderFile* File = nullptr;  // nullptr: the template's own
};
using TDefinitions = std::unordered_map<std::string_view, TDefinition>;

struct TMacroShape {
  std::vector<std::string> Params;
  bool Variadic = false;
  std::vector<TToken> Body;
};

// The parameter list of a function-like macro's text "(a, b) body"; false when it is no valid
// list (the preprocessor then defines nothing). body receives the position after ")".
bool ParseParams(std::string_view text, std::vector<std::string>& params, bool& variadic, size_t& body) {
  size_t i = 1;  // after "("
  const auto blanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  blanks();
  if (i < text.size() && text[i] == ')') {
    body = i + 1;
    return true;
  }
  for (;;) {
    blanks();
    if (text.substr(i, 3) == "...") {
      params.emplace_back("__VA_ARGS__");
      variadic = true;
      i += 3;
    } else {
      const std::string_view name = LeadingName(text.substr(i));
      if (name.empty()) return false;
      params.emplace_back(name);
      i += name.size();
      blanks();
      if (text.substr(i, 3) == "...") {
        variadic = true;
        i += 3;
      }
    }
    blanks();
    if (i >= text.size()) return false;
    if (text[i] == ')') {
      body = i + 1;
      return true;
    }
    if (text[i] != ',' || variadic) return false;
    ++i;
  }
}

TMacroShape ShapeOf(const TDefinition& d) {
  TMacroShape shape;
  size_t body = 0;
  if (d.FunctionLike && !ParseParams(d.Text, shape.Params, shape.Variadic, body)) throw TBadExpression();
  shape.Body = Tokenize(d.Text.substr(body));
  return shape;
}

// Tokens expanded at most this often in one directive: a macro set that grows without end (each
// name twice the one before) makes the directive fail instead of the reader.
constexpr size_t kMaxExpansionSteps = 1000000;

class TExpander {
 public:
  // inIf: "defined X" is read as in #if.
  TExpander(const TDefinitions& defs, bool inIf) : defs_(defs), inIf_(inIf) {}

  std::vector<TToken> Expand(const std::vector<TToken>& tokens) {
    std::deque<TToken> work(tokens.begin(), tokens.end());
    std::vector<TToken> out;
    while (!work.empty()) {
      if (++steps_ > kMaxExpansionSteps) throw TBadExpression();
      TToken t = std::move(work.front());
      work.pop_front();
      if (t.Kind != TTok::Name) {
        out.push_back(std::move(t));
        continue;
      }
      if (inIf_ && t.Text == "defined") {
        out.push_back(Defined(work, t.Space));
        continue;
      }
      const auto at = defs_.find(t.Text);
      if (at == defs_.end() || std::find(t.Hide.begin(), t.Hide.end(), at->first) != t.Hide.end()) {
        out.push_back(std::move(t));
        continue;
      }
      const TMacroShape shape = ShapeOf(at->second);
      std::vector<std::string_view> hide = t.Hide;
      std::vector<std::vector<TToken>> args;
      if (at->second.FunctionLike) {
        if (work.empty() || !IsPunct(work.front(), "(")) {
          out.push_back(std::move(t));
          continue;
        }
        work.pop_front();
        const TToken close = Arguments(work, shape, args);
        // What the call's ")" hides is all that stays hidden, with the macro itself.
        hide.erase(std::remove_if(hide.begin(), hide.end(),
                                  [&](std::string_view h) {
                                    return std::find(close.Hide.begin(), close.Hide.end(), h) == close.Hide.end();
                                  }),
                   hide.end());
      }
      hide.push_back(at->first);
      std::vector<TToken> result = Substitute(shape, args, hide);
      if (!result.empty()) result.front().Space = t.Space;
      work.insert(work.begin(), std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
    }
    return out;
  }

 private:
  TToken Defined(std::deque<TToken>& work, bool space) {
    const auto take = [&work]() {
      if (work.empty()) throw TBadExpression();
      TToken t = std::move(work.front());
      work.pop_front();
      return t;
    };
    TToken name = take();
    const bool paren = IsPunct(name, "(");
    if (paren) name = take();
    if (name.Kind != TTok::Name) throw TBadExpression();
    if (paren && !IsPunct(take(), ")")) throw TBadExpression();
    TToken value;
    value.Kind = TTok::Number;
    value.Space = space;
    value.Text = defs_.count(name.Text) ? "1" : "0";
    return value;
  }

  // The arguments of a call whose "(" was taken, up to its ")", which is returned.
  static TToken Arguments(std::deque<TToken>& work, const TMacroShape& shape, std::vector<std::vector<TToken>>& args) {
    args.assign(1, {});
    size_t depth = 0;
    while (!work.empty()) {
      TToken a = std::move(work.front());
      work.pop_front();
      if (IsPunct(a, ")") && depth == 0) {
        if (shape.Params.empty() && args.size() == 1 && args[0].empty()) args.clear();
        if (shape.Variadic && args.size() + 1 == shape.Params.size()) args.emplace_back();
        if (args.size() != shape.Params.size()) throw TBadExpression();
        return a;
      }
      if (IsPunct(a, "(")) ++depth;
      if (IsPunct(a, ")")) --depth;
      if (IsPunct(a, ",") && depth == 0 && !(shape.Variadic && args.size() == shape.Params.size())) {
        args.emplace_back();
        continue;
      }
      args.back().push_back(std::move(a));
    }
    throw TBadExpression();  // the call has no ")" on its line
  }

  static int ParamIndex(const TMacroShape& shape, const TToken& t) {
    if (t.Kind != TTok::Name) return -1;
    for (size_t i = 0; i < shape.Params.size(); ++i)
      if (shape.Params[i] == t.Text) return static_cast<int>(i);
    return -1;
  }

  static TToken Stringified(const std::vector<TToken>& arg, bool space) {
    TToken s;
    s.Kind = TTok::String;
    s.Space = space;
    s.Text = "\"";
    for (size_t i = 0; i < arg.size(); ++i) {
      if (i > 0 && arg[i].Space) s.Text += ' ';
      for (char c : arg[i].Text) {
        if ((arg[i].Kind == TTok::String || arg[i].Kind == TTok::Char) && (c == '"' || c == '\\')) s.Text += '\\';
        s.Text += c;
      }
    }
    s.Text += '"';
    return s;
  }

  std::vector<TToken> Substitute(const TMacroShape& shape, const std::vector<std::vector<TToken>>& args,
                                 const std::vector<std::string_view>& hide) {
    const std::vector<TToken>& body = shape.Body;
    std::vector<TToken> out;
    TToken mark;  // where an empty argument beside ## stood
    mark.Kind = TTok::Mark;
    for (size_t i = 0; i < body.size(); ++i) {
      const TToken& t = body[i];
      const int p = ParamIndex(shape, t);
      if (IsPunct(t, "#") && !args.empty() && i + 1 < body.size() && ParamIndex(shape, body[i + 1]) >= 0) {
        out.push_back(Stringified(args[ParamIndex(shape, body[++i])], t.Space));
      } else if (IsPunct(t, "##") && !out.empty() && i + 1 < body.size()) {
        const TToken& next = body[++i];
        const int q = ParamIndex(shape, next);
        std::vector<TToken> rhs = q >= 0 ? args[q] : std::vector<TToken>{next};
        if (rhs.empty()) continue;
        if (out.back().Kind == TTok::Mark) {
          out.pop_back();
          out.insert(out.end(), rhs.begin(), rhs.end());
          continue;
        }
        const bool space = out.back().Space;
        std::vector<TToken> pasted = Tokenize(out.back().Text + rhs.front().Text);
        out.pop_back();
        if (!pasted.empty()) pasted.front().Space = space;
        out.insert(out.end(), pasted.begin(), pasted.end());
        out.insert(out.end(), rhs.begin() + 1, rhs.end());
      } else if (p >= 0) {
        const bool raw = i + 1 < body.size() && IsPunct(body[i + 1], "##");
        std::vector<TToken> arg = raw ? args[p] : Expand(args[p]);
        if (arg.empty()) {
          if (raw) out.push_back(mark);
          continue;
        }
        arg.front().Space = t.Space;
        out.insert(out.end(), arg.begin(), arg.end());
      } else {
        out.push_back(t);
      }
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const TToken& x) { return x.Kind == TTok::Mark; }), out.end());
    for (TToken& x : out)
      for (std::string_view h : hide)
        if (std::find(x.Hide.begin(), x.Hide.end(), h) == x.Hide.end()) x.Hide.push_back(h);
    return out;
  }

  const TDefinitions& defs_;
  bool inIf_;
  size_t steps_ = 0;
};

// An #if value: intmax_t or uintmax_t, as the preprocessor computes.
struct TValue {
  uint64_t V = 0;
  bool Unsigned = false;
  int64_t S() const { return static_cast<int64_t>(V); }
  bool True() const { return V != 0; }
};

TValue Signed(int64_t v) { return TValue{static_cast<uint64_t>(v), false}; }

TValue NumberValue(std::string_view s) {
  uint64_t base = 10;
  size_t i = 0;
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
    base = 2;
    i = 2;
  } else if (s[0] == '0') {
    base = 8;
  }
  const size_t digitsAt = i;
  uint64_t v = 0;
  bool overflow = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    uint64_t d = 0;
    if (IsDigit(c))
      d = static_cast<uint64_t>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<uint64_t>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = static_cast<uint64_t>(c - 'A' + 10);
    else
      break;
    if (d >= base) throw TBadExpression();  // 09, 0b2
    if (v > (UINT64_MAX - d) / base) overflow = true;
    v = v * base + d;
  }
  if (i == digitsAt && base != 8) throw TBadExpression();
  // The suffix: u, l, ll in either order and case; anything else (a float) is no integer.
  std::string suffix;
  for (; i < s.size(); ++i) suffix += static_cast<char>(s[i] | 0x20);
  static const std::initializer_list<const char*> kSuffixes = {"", "u", "l", "ul", "lu", "ll", "ull", "llu"};
  if (std::none_of(kSuffixes.begin(), kSuffixes.end(), [&](const char* k) { return suffix == k; }))
    throw TBadExpression();
  return TValue{v, overflow || suffix.find('u') != std::string::npos || v > static_cast<uint64_t>(INT64_MAX)};
}

TValue CharValue(std::string_view s) {
  const size_t open = s.find('\'');
  const bool wide = open > 0;
  std::string_view body = s.substr(open + 1);
  if (body.empty() || body.back() != '\'') throw TBadExpression();
  body.remove_suffix(1);
  std::vector<uint64_t> chars;
  for (size_t i = 0; i < body.size();) {
    if (body[i] != '\\') {
      chars.push_back(static_cast<unsigned char>(body[i++]));
      continue;
    }
    ++i;
    if (i >= body.size()) throw TBadExpression();
    const char e = body[i++];
    uint64_t v = 0;
    if (e >= '0' && e <= '7') {
      v = static_cast<uint64_t>(e - '0');
      for (int k = 0; k < 2 && i < body.size() && body[i] >= '0' && body[i] <= '7'; ++k)
        v = v * 8 + static_cast<uint64_t>(body[i++] - '0');
    } else if (e == 'x') {
      for (; i < body.size() && std::isxdigit(static_cast<unsigned char>(body[i])); ++i)
        v = v * 16 + static_cast<uint64_t>(IsDigit(body[i]) ? body[i] - '0' : (body[i] | 0x20) - 'a' + 10);
    } else {
      static const std::string_view kFrom = "ntrabfv\\'\"?e", kTo = "\n\t\r\a\b\f\v\\'\"?\x1b";
      const size_t k = kFrom.find(e);
      v = static_cast<unsigned char>(k == std::string_view::npos ? e : kTo[k]);
    }
    chars.push_back(v);
  }
  if (chars.empty()) throw TBadExpression();
  if (wide) return Signed(static_cast<int32_t>(static_cast<uint32_t>(chars.back())));
  if (chars.size() == 1) return Signed(static_cast<int8_t>(static_cast<uint8_t>(chars[0])));
  uint32_t v = 0;  // a character constant of several characters, as GNU cpp takes it: an int
  for (uint64_t c : chars) v = (v << 8) | static_cast<uint8_t>(c);
  return Signed(static_cast<int32_t>(v));
}

// The expression of an #if, macros already replaced; a name left over counts 0. eval is false
// in a branch that is not taken ("0 && 1/0" is fine).
class TEvaluator {
 public:
  explicit TEvaluator(const std::vector<TToken>& tokens) : t_(tokens) {}

  TValue Run() {
    if (t_.empty()) throw TBadExpression();
    const TValue v = Comma(true);
    if (i_ != t_.size()) throw TBadExpression();
    return v;
  }

 private:
  bool Accept(std::string_view p) {
    if (i_ < t_.size() && IsPunct(t_[i_], p)) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(std::string_view p) {
    if (!Accept(p)) throw TBadExpression();
  }

  static TValue Common(TValue a, TValue b, uint64_t v) { return TValue{v, a.Unsigned || b.Unsigned}; }

  TValue Comma(bool eval) {
    TValue v = Conditional(eval);
    while (Accept(",")) v = Conditional(eval);
    return v;
  }
  TValue Conditional(bool eval) {
    const TValue c = Or(eval);
    if (!Accept("?")) return c;
    const TValue a = Comma(eval && c.True());
    Expect(":");
    const TValue b = Conditional(eval && !c.True());
    return Common(a, b, c.True() ? a.V : b.V);
  }
  TValue Or(bool eval) {
    TValue v = And(eval);
    while (Accept("||")) {
      const TValue r = And(eval && !v.True());
      v = Signed(v.True() || r.True());
    }
    return v;
  }
  TValue And(bool eval) {
    TValue v = BitOr(eval);
    while (Accept("&&")) {
      const TValue r = BitOr(eval && v.True());
      v = Signed(v.True() && r.True());
    }
    return v;
  }
  TValue BitOr(bool eval) {
    TValue v = Xor(eval);
    while (Accept("|")) {
      const TValue r = Xor(eval);
      v = Common(v, r, v.V | r.V);
    }
    return v;
  }
  TValue Xor(bool eval) {
    TValue v = BitAnd(eval);
    while (Accept("^")) {
      const TValue r = BitAnd(eval);
      v = Common(v, r, v.V ^ r.V);
    }
    return v;
  }
  TValue BitAnd(bool eval) {
    TValue v = Equality(eval);
    while (Accept("&")) {
      const TValue r = Equality(eval);
      v = Common(v, r, v.V & r.V);
    }
    return v;
  }
  TValue Equality(bool eval) {
    TValue v = Relation(eval);
    for (;;) {
      if (Accept("==")) {
        const TValue r = Relation(eval);
        v = Signed(v.V == r.V);
      } else if (Accept("!=")) {
        const TValue r = Relation(eval);
        v = Signed(v.V != r.V);
      } else {
        return v;
      }
    }
  }
  TValue Relation(bool eval) {
    TValue v = Shift(eval);
    for (;;) {
      int op = Accept("<=") ? 0 : Accept(">=") ? 1 : Accept("<") ? 2 : Accept(">") ? 3 : -1;
      if (op < 0) return v;
      const TValue r = Shift(eval);
      const bool u = v.Unsigned || r.Unsigned;
      const bool less = u ? v.V < r.V : v.S() < r.S();
      const bool equal = v.V == r.V;
      v = Signed(op == 0 ? less || equal : op == 1 ? !less : op == 2 ? less : !less && !equal);
    }
  }
  static TValue Shifted(TValue a, TValue n, bool left) {
    if (!n.Unsigned && n.S() < 0) {
      left = !left;
      n = TValue{static_cast<uint64_t>(0) - n.V, true};
    }
    const uint64_t by = n.V;
    if (left) return TValue{by >= 64 ? 0 : a.V << by, a.Unsigned};
    if (a.Unsigned) return TValue{by >= 64 ? 0 : a.V >> by, true};
    return Signed(by >= 64 ? (a.S() < 0 ? -1 : 0) : a.S() >> by);
  }
  TValue Shift(bool eval) {
    TValue v = Additive(eval);
    for (;;) {
      if (Accept("<<"))
        v = Shifted(v, Additive(eval), true);
      else if (Accept(">>"))
        v = Shifted(v, Additive(eval), false);
      else
        return v;
    }
  }
  TValue Additive(bool eval) {
    TValue v = Multiplicative(eval);
    for (;;) {
      if (Accept("+")) {
        const TValue r = Multiplicative(eval);
        v = Common(v, r, v.V + r.V);
      } else if (Accept("-")) {
        const TValue r = Multiplicative(eval);
        v = Common(v, r, v.V - r.V);
      } else {
        return v;
      }
    }
  }
  TValue Multiplicative(bool eval) {
    TValue v = Unary(eval);
    for (;;) {
      const int op = Accept("*") ? 0 : Accept("/") ? 1 : Accept("%") ? 2 : -1;
      if (op < 0) return v;
      const TValue r = Unary(eval);
      const bool u = v.Unsigned || r.Unsigned;
      if (op == 0) {
        v = Common(v, r, v.V * r.V);
      } else if (r.V == 0) {
        // GNU cpp reports the division by zero and goes on with the left operand.
        v = TValue{eval ? v.V : 0, u};
      } else if (u) {
        v = TValue{op == 1 ? v.V / r.V : v.V % r.V, true};
      } else if (r.S() == -1) {
        v = Signed(op == 1 ? static_cast<int64_t>(static_cast<uint64_t>(0) - v.V) : 0);
      } else {
        v = Signed(op == 1 ? v.S() / r.S() : v.S() % r.S());
      }
    }
  }
  TValue Unary(bool eval) {
    if (Accept("+")) return Unary(eval);
    if (Accept("-")) {
      const TValue v = Unary(eval);
      return TValue{static_cast<uint64_t>(0) - v.V, v.Unsigned};
    }
    if (Accept("~")) {
      const TValue v = Unary(eval);
      return TValue{~v.V, v.Unsigned};
    }
    if (Accept("!")) return Signed(!Unary(eval).True());
    return Primary(eval);
  }
  TValue Primary(bool eval) {
    if (Accept("(")) {
      const TValue v = Comma(eval);
      Expect(")");
      return v;
    }
    if (i_ >= t_.size()) throw TBadExpression();
    const TToken& t = t_[i_++];
    switch (t.Kind) {
      case TTok::Number:
        return NumberValue(t.Text);
      case TTok::Char:
        return CharValue(t.Text);
      case TTok::Name:
        return Signed(0);  // an unknown name, as in C
      default:
        throw TBadExpression();
    }
  }

  const std::vector<TToken>& t_;
  size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The reader: a template and the headers it includes, each distinct file read once.

bool IsAbsolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// The first of folder + name that is a file; an absolute name is taken as it is. Empty when
// there is none.
std::string FindHeader(const std::string& name, std::initializer_list<std::string> folders) {
  if (IsAbsolute(name)) return platform::FileExists(name) ? name : std::string();
  for (const std::string& folder : folders) {
    const std::string path = platform::JoinPath(folder, name);
    if (platform::FileExists(path)) return path;
  }
  return std::string();
}

struct THeaderFile {
  std::string Path;    // where it was first found
  std::string Source;  // "the header " + Path
  THeaderText Text;
  bool Once = false;     // "#pragma once" or "#import": entered at most once
  bool Entered = false;
  bool Open = false;     // being read: an include of it now is a cycle
};

class THeaderReader {
 public:
  THeaderReader(const std::string& headersPath, const THeaderBounds& bounds)
      : headersPath_(headersPath), bounds_(bounds) {}

  // Reads the main text (the template, or a header alone when follow is false) and what it
  // includes. Returns why not when an include of the main text itself is not found.
  std::string ReadMain(std::string_view text, THeaderFile* as = nullptr, bool follow = true) {
    follow_ = follow;
    main_ = ReadDirectives(text);
    Run(main_, as, 0);
    return missing_;
  }

  // The macros that a header defined (not the main text, unless it was read as a header).
  void Collect(THeaderMacros& into) const {
    for (const auto& [name, d] : defs_)
      if (d.File) into.Add(name, d.FunctionLike, d.File->Source);
  }

 private:
  struct TBlock {
    bool Active;  // the lines now read count
    bool Done;    // a branch of it was taken (or its outer block is not), so no later one is
  };

  void Run(const THeaderText& text, THeaderFile* file, size_t depth) {
    std::vector<TBlock> blocks;  // a file's blocks end with it, as the preprocessor's do
    for (const TDirective& d : text.Directives) {
      const bool skipping = !blocks.empty() && !blocks.back().Active;
      switch (d.Kind) {
        case TDirective::kIf:
        case TDirective::kIfdef:
        case TDirective::kIfndef:
          if (skipping) {
            blocks.push_back({false, true});
          } else {
            const bool taken = Condition(d);
            blocks.push_back({taken, taken});
          }
          break;
        case TDirective::kElif:
          if (blocks.empty()) break;
          if (blocks.back().Done) {
            blocks.back().Active = false;
          } else {
            blocks.back().Active = blocks.back().Done = Condition(d);
          }
          break;
        case TDirective::kElse:
          if (blocks.empty()) break;
          blocks.back().Active = !blocks.back().Done;
          blocks.back().Done = true;
          break;
        case TDirective::kEndif:
          if (!blocks.empty()) blocks.pop_back();
          break;
        default:
          if (!skipping) Apply(d, file, depth);
          break;
      }
    }
  }

  bool Condition(const TDirective& d) const {
    if (d.Kind == TDirective::kIfdef || d.Kind == TDirective::kIfndef) {
      const std::string_view name = LeadingName(d.Text);
      if (name.empty()) return false;  // no name: an error, and the block is not taken
      return (defs_.count(name) > 0) == (d.Kind == TDirective::kIfdef);
    }
    try {
      return TEvaluator(TExpander(defs_, true).Expand(Tokenize(d.Text))).Run().True();
    } catch (const TBadExpression&) {
      return false;
    }
  }

  void Apply(const TDirective& d, THeaderFile* file, size_t depth) {
    switch (d.Kind) {
      case TDirective::kDefine: {
        const std::string_view text = d.Text;
        const std::string_view name = LeadingName(text);
        if (name.empty() || name == "defined") return;
        const std::string_view rest = text.substr(name.size());
        const bool functionLike = !rest.empty() && rest[0] == '(';
        if (functionLike) {
          std::vector<std::string> params;
          bool variadic = false;
          size_t body = 0;
          if (!ParseParams(rest, params, variadic, body)) return;
        }
        defs_.insert_or_assign(name, TDefinition{rest, functionLike, file});
        break;
      }
      case TDirective::kUndef:
        if (const std::string_view name = LeadingName(d.Text); !name.empty()) defs_.erase(name);
        break;
      case TDirective::kInclude:
      case TDirective::kImport:
        if (follow_) Include(d, file, depth);
        break;
      case TDirective::kPragma:
        if (file && LeadingName(d.Text) == "once") file->Once = true;
        break;
      default:
        break;
    }
  }

  std::optional<TIncludeName> IncludeName(const std::string& text) const {
    if (std::optional<TIncludeName> written = WrittenIncludeName(text)) return written;
    // #include MACRO: the name is what the macro gives.
    std::vector<TToken> tokens;
    try {
      tokens = TExpander(defs_, false).Expand(Tokenize(text));
    } catch (const TBadExpression&) {
      return std::nullopt;
    }
    if (tokens.empty()) return std::nullopt;
    if (tokens[0].Kind == TTok::String && tokens[0].Text.size() >= 2 && tokens[0].Text[0] == '"')
      return TIncludeName{tokens[0].Text.substr(1, tokens[0].Text.size() - 2), false};
    if (!IsPunct(tokens[0], "<")) return std::nullopt;
    std::string name;
    for (size_t i = 1; i < tokens.size(); ++i) {
      if (IsPunct(tokens[i], ">")) return TIncludeName{name, true};
      if (i > 1 && tokens[i].Space) name += ' ';
      name += tokens[i].Text;
    }
    return std::nullopt;
  }

  void Include(const TDirective& d, const THeaderFile* from, size_t depth) {
    std::optional<TIncludeName> include = IncludeName(d.Text);
    if (!include) return;
    std::string path;
    if (!from) {
      const std::string name = platform::ReplaceAll(include->Name, "##HEADERS_PATH##", headersPath_);
      path = FindHeader(name, {std::string(), headersPath_});
      if (path.empty() && missing_.empty())
        missing_ = "the header " + name + " is not in HeadersPath " + headersPath_;
    } else if (include->Angle) {
      path = FindHeader(include->Name, {headersPath_});
    } else {
      path = FindHeader(include->Name, {platform::ExtractFilePath(from->Path), headersPath_});
    }
    // A header's include that is nowhere is the preprocessor's to report.
    if (!path.empty()) Enter(path, depth + 1, d.Kind == TDirective::kImport);
  }

  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw platform::FileError("Cannot read the headers that the script template includes: " + what +
                              " (at the header " + path + ").");
  }

  void Enter(const std::string& path, size_t depth, bool once) {
    if (depth > bounds_.Depth)
      Fail(path, "they include each other more than " + std::to_string(bounds_.Depth) + " deep");
    const std::string id = platform::FileIdentity(path);
    if (id.empty()) return;  // found a moment ago; the preprocessor reports what it cannot read
    std::unique_ptr<THeaderFile>& slot = files_[id];
    if (!slot) {
      if (files_.size() > bounds_.Files)
        Fail(path, "they are more than " + std::to_string(bounds_.Files) + " files");
      slot = std::make_unique<THeaderFile>();
      slot->Path = path;
      slot->Source = "the header " + path;
      const platform::FileInfo info = platform::GetFileInfo(path);
      if (info.size > 0 && static_cast<uint64_t>(info.size) > bounds_.Bytes - std::min(bytes_, bounds_.Bytes))
        Fail(path, "their text is more than " + std::to_string(bounds_.Bytes) + " bytes together");
      std::string text;
      try {
        text = platform::ReadFileBytes(path);
      } catch (const platform::FileError&) {
        return;  // the preprocessor reports what it cannot read
      }
      bytes_ += text.size();
      if (bytes_ > bounds_.Bytes)
        Fail(path, "their text is more than " + std::to_string(bounds_.Bytes) + " bytes together");
      slot->Text = ReadDirectives(text);
    }
    THeaderFile& file = *slot;
    if (once) file.Once = true;
    if (file.Once && file.Entered) return;
    // An include guard that is defined: the file has nothing more to give.
    if (!file.Text.Guard.empty() && defs_.count(file.Text.Guard)) return;
    // A header that includes itself, on its own or through others, without a guard: the
    // preprocessor goes round until it gives up with an error of its own, having defined what one
    // round defines.
    if (file.Open) return;
    if (++inclusions_ > bounds_.Inclusions)
      Fail(path, "headers are entered more than " + std::to_string(bounds_.Inclusions) +
                     " times; they include each other without include guards");
    file.Entered = file.Open = true;
    Run(file.Text, &file, depth);
    file.Open = false;
  }

  const std::string& headersPath_;
  const THeaderBounds bounds_;
  bool follow_ = true;
  THeaderText main_;
  std::unordered_map<std::string, std::unique_ptr<THeaderFile>> files_;  // by file identity
  TDefinitions defs_;  // names and texts point into main_ and files_
  size_t bytes_ = 0;
  size_t inclusions_ = 0;
  std::string missing_;
};

}  // namespace

void THeaderMacros::AddDefinitions(std::string_view text, const std::string& source) {
  THeaderFile header;
  header.Source = source;
  const std::string none;
  THeaderReader alone(none, THeaderBounds{});
  alone.ReadMain(text, &header, false);
  alone.Collect(*this);
}

std::vector<std::string> IncludedFiles(std::string_view text) {
  std::vector<std::string> names;
  for (const TDirective& d : ReadDirectives(text).Directives)
    if (d.Kind == TDirective::kInclude || d.Kind == TDirective::kImport)
      if (std::optional<TIncludeName> name = WrittenIncludeName(d.Text)) names.push_back(std::move(name->Name));
  return names;
}

// ---------------------------------------------------------------------------------------------
// One reading per run.

struct THeaderMacroRun::TState {
  struct TEntry {
    std::string TemplateText, HeadersPath, ListFolder;
    THeaderBounds Bounds;
    THeaderMacros Macros;
  };
  std::vector<TEntry> Entries;
  size_t Readings = 0;
  TState* Outer = nullptr;
};

namespace {

std::mutex gRunMutex;
THeaderMacroRun::TState* gRun = nullptr;

THeaderMacros ReadHeaderMacrosNow(std::string_view templateText, const std::string& headersPath,
                                  const std::string& listFolder, const THeaderBounds& bounds) {
  THeaderMacros macros;
  if (IncludedFiles(templateText).empty()) return macros;
  std::string whyNotHeaders;
  if (headersPath.empty()) {
    whyNotHeaders = "no HeadersPath is set";
  } else if (!platform::DirectoryExists(headersPath)) {
    whyNotHeaders = "HeadersPath " + headersPath + " is no folder";
  } else {
    THeaderReader reader(headersPath, bounds);
    whyNotHeaders = reader.ReadMain(templateText);
    if (whyNotHeaders.empty()) {
      reader.Collect(macros);
      return macros;
    }
  }
  // The names of the maintained header set, as the tool ships them.
  std::string whyNotLists;
  if (listFolder.empty()) {
    whyNotLists = "no install folder with the lists of their names is known.";
  } else {
    try {
      macros.AddList(platform::JoinPath(listFolder, kObjectMacroList), false);
      macros.AddList(platform::JoinPath(listFolder, kFunctionMacroList), true);
      return macros;
    } catch (const platform::FileError& e) {
      whyNotLists = e.what();
    }
  }
  macros = THeaderMacros();
  macros.Missing = "Warning: names are not checked against the macros of the game's headers: " + whyNotHeaders +
                   ", and " + whyNotLists;
  return macros;
}

}  // namespace

THeaderMacroRun::THeaderMacroRun() : state_(std::make_unique<TState>()) {
  std::lock_guard<std::mutex> lock(gRunMutex);
  state_->Outer = gRun;
  gRun = state_.get();
}

THeaderMacroRun::~THeaderMacroRun() {
  std::lock_guard<std::mutex> lock(gRunMutex);
  if (gRun == state_.get()) gRun = state_->Outer;
}

size_t THeaderMacroRun::Readings() const {
  std::lock_guard<std::mutex> lock(gRunMutex);
  return state_->Readings;
}

THeaderMacros ReadHeaderMacros(std::string_view templateText, const std::string& headersPath,
                               const std::string& listFolder, const THeaderBounds& bounds) {
  std::lock_guard<std::mutex> lock(gRunMutex);
  if (!gRun) return ReadHeaderMacrosNow(templateText, headersPath, listFolder, bounds);
  for (const THeaderMacroRun::TState::TEntry& e : gRun->Entries)
    if (e.TemplateText == templateText && e.HeadersPath == headersPath && e.ListFolder == listFolder &&
        e.Bounds == bounds)
      return e.Macros;
  THeaderMacros macros = ReadHeaderMacrosNow(templateText, headersPath, listFolder, bounds);
  gRun->Entries.push_back({std::string(templateText), headersPath, listFolder, bounds, macros});
  ++gRun->Readings;
  return macros;
}

THeaderMacros ReadTemplateHeaderMacros(const std::string& templatePath, const std::string& headersPath,
                                       const std::string& listFolder) {
  std::string text;
  try {
    text = platform::ReadFileBytes(templatePath);
  } catch (const platform::FileError&) {
    return THeaderMacros();
  }
  return ReadHeaderMacros(text, headersPath, listFolder);
}

}  // namespace ddf
