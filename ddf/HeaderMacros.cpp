#include "ddf/HeaderMacros.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "ddf/HeaderConditions.h"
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

  void Grow() { Resize(std::max<size_t>(64, slots.size() * 2)); }
  // Slots enough for names names in all.
  void Reserve(size_t names) {
    size_t size = std::max<size_t>(64, slots.size());
    while (size < 2 * names) size *= 2;
    if (size > slots.size()) Resize(size);
  }
  void Resize(size_t size) {
    std::vector<TSlot> old = std::move(slots);
    slots.assign(size, TSlot{});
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
  // Room for a name a line at once, rather than the table made anew at every doubling.
  size_t lines = 1;
  for (const char* at = all.data(); (at = static_cast<const char*>(std::memchr(at, '\n', all.data() + all.size() - at)));
       ++at)
    ++lines;
  table.Reserve(table.count + lines);
  for (size_t i = 0; i < all.size();) {
    // A line ends at an LF, a CR or both: the search runs over the text in large steps.
    size_t end = all.find('\n', i);
    if (end == std::string_view::npos) end = all.size();
    if (const void* cr = std::memchr(all.data() + i, '\r', end - i)) end = static_cast<const char*>(cr) - all.data();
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
      while (k < t_.size() && IsCppBlank(t_[k])) ++k;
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
  while (!s.empty() && IsCppBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsCppBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The name at the start of s (after blanks); empty when s starts with none.
std::string_view LeadingName(std::string_view s) {
  s = Trimmed(s);
  if (s.empty() || !IsCppNameStart(s[0])) return {};
  size_t end = 1;
  while (end < s.size() && IsCppNameChar(s[end])) ++end;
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
      if (!IsCppBlank(c)) compact += c;
    std::string_view s = compact;
    if (s.substr(0, 8) != "!defined") return std::string();
    s.remove_prefix(8);
    const bool paren = !s.empty() && s[0] == '(';
    if (paren) s.remove_prefix(1);
    if (paren) {
      if (s.empty() || s.back() != ')') return std::string();
      s.remove_suffix(1);
    }
    if (s.empty() || !IsCppNameStart(s[0]) || !std::all_of(s.begin(), s.end(), IsCppNameChar)) return std::string();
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
    if (lineStart && !std::all_of(run.begin(), run.end(), IsCppBlank)) lineStart = false;
    if (c.AtEnd()) break;
    const char ch = c.Get();
    if (ch == '\n') {
      lineStart = true;
      c.Advance();
    } else if (IsCppBlank(ch)) {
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
std::optional<TIncludeName> WrittenIncludeName(std::string_view text) {
  if (text.empty() || (text[0] != '"' && text[0] != '<')) return std::nullopt;
  const size_t close = text.find(text[0] == '"' ? '"' : '>', 1);
  if (close == std::string_view::npos) return std::nullopt;
  return TIncludeName{std::string(text.substr(1, close - 1)), text[0] == '<'};
}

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

struct THeaderFile;
// A macro as the reader keeps it while it reads.
struct TDefinition {
  TMacroText Macro;
  const THeaderFile* File = nullptr;  // nullptr: the template's own
};
using TDefinitions = std::unordered_map<std::string_view, TDefinition>;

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
      : headersPath_(headersPath), bounds_(bounds), lookup_([this](std::string_view name) -> const TMacroText* {
          const auto at = defs_.find(name);
          return at == defs_.end() ? nullptr : &at->second.Macro;
        }) {}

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
      if (d.File) into.Add(name, d.Macro.FunctionLike, d.File->Source);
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
    return ConditionHolds(d.Text, lookup_);
  }

  void Apply(const TDirective& d, THeaderFile* file, size_t depth) {
    switch (d.Kind) {
      case TDirective::kDefine: {
        const std::string_view text = d.Text;
        const std::string_view name = LeadingName(text);
        if (name.empty() || name == "defined") return;
        const std::string_view rest = text.substr(name.size());
        const bool functionLike = !rest.empty() && rest[0] == '(';
        if (functionLike && !HasParameterList(rest)) return;
        defs_.insert_or_assign(name, TDefinition{TMacroText{rest, functionLike}, file});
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
    return ExpandedIncludeName(text, lookup_);  // #include MACRO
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
  const TMacroLookup lookup_;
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
      macros.FromHeaders = true;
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
  std::unique_lock<std::mutex> lock(gRunMutex);
  if (!gRun) {
    lock.unlock();
    return ReadHeaderMacrosNow(templateText, headersPath, listFolder, bounds);
  }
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
