#include "ddf/HeaderMacros.h"

#include <functional>
#include <initializer_list>
#include <unordered_set>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace ddf {

const char* const kObjectMacroList = "header-macros.txt";
const char* const kFunctionMacroList = "header-function-macros.txt";

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The index after the string that opens at i: its closing quote, or the end of its line.
size_t SkipString(std::string_view t, size_t i) {
  for (++i; i < t.size() && t[i] != '"' && !IsLineEnd(t[i]); ++i)
    if (t[i] == '\\' && i + 1 < t.size()) ++i;
  return i < t.size() && t[i] == '"' ? i + 1 : i;
}

// The index after the block comment that opens at i.
size_t SkipBlockComment(std::string_view t, size_t i) {
  const size_t end = t.find("*/", i + 2);
  return end == std::string_view::npos ? t.size() : end + 2;
}

// The text of the directive whose "#" stands before i, read as the preprocessor reads it: up to
// the end of its line, a backslash before a line end joining the next line, a comment read as a
// blank. i moves to the line end.
std::string DirectiveText(std::string_view t, size_t& i) {
  std::string d;
  while (i < t.size() && !IsLineEnd(t[i])) {
    const char c = t[i];
    const char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (c == '\\' && IsLineEnd(next)) {
      i += next == '\r' && i + 2 < t.size() && t[i + 2] == '\n' ? 3 : 2;
    } else if (c == '/' && next == '*') {
      i = SkipBlockComment(t, i);
      d += ' ';
    } else if (c == '/' && next == '/') {
      while (i < t.size() && !IsLineEnd(t[i])) ++i;
    } else if (c == '"') {
      const size_t end = SkipString(t, i);
      d.append(t.substr(i, end - i));
      i = end;
    } else {
      d += c;
      ++i;
    }
  }
  return d;
}

// Calls define for each "#define" of text (its name, and whether a parameter list follows the
// name at once) and include for each "#include" (the file name as written), in text order.
void ScanDirectives(std::string_view t, const std::function<void(std::string_view, bool)>& define,
                    const std::function<void(std::string_view)>& include) {
  bool lineStart = true;  // nothing but blanks and comments since the last line end
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    const char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (c == '/' && next == '*') {
      i = SkipBlockComment(t, i);
    } else if (c == '/' && next == '/') {
      while (i < t.size() && !IsLineEnd(t[i])) ++i;
    } else if (IsLineEnd(c)) {
      lineStart = true;
      ++i;
    } else if (IsBlank(c)) {
      ++i;
    } else if (c == '#' && lineStart) {
      ++i;
      const std::string d = DirectiveText(t, i);
      size_t k = 0;
      while (k < d.size() && IsBlank(d[k])) ++k;
      size_t end = k;
      while (end < d.size() && IsNameChar(d[end])) ++end;
      const std::string_view word = std::string_view(d).substr(k, end - k);
      k = end;
      while (k < d.size() && IsBlank(d[k])) ++k;
      if (word == "define") {
        end = k;
        while (end < d.size() && IsNameChar(d[end])) ++end;
        if (end > k) define(std::string_view(d).substr(k, end - k), end < d.size() && d[end] == '(');
      } else if (word == "include" && k < d.size() && (d[k] == '"' || d[k] == '<')) {
        const size_t close = d.find(d[k] == '"' ? '"' : '>', k + 1);
        if (close != std::string::npos) include(std::string_view(d).substr(k + 1, close - k - 1));
      }
      lineStart = false;
    } else {
      i = c == '"' ? SkipString(t, i) : i + 1;
      lineStart = false;
    }
  }
}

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

// Reads headers into macros, each once, following their includes.
class THeaderReader {
 public:
  THeaderReader(THeaderMacros& macros, const std::string& headersPath) : macros_(macros), headersPath_(headersPath) {}

  void Read(const std::string& path) {
    if (read_.size() >= kMaxHeaderFiles || !read_.insert(path).second) return;
    std::string text;
    try {
      text = platform::ReadFileBytes(path);
    } catch (const platform::FileError&) {
      return;  // found a moment ago; the preprocessor reports what it cannot read
    }
    std::vector<std::string> includes;
    const std::string source = "the header " + path;
    ScanDirectives(
        text, [&](std::string_view name, bool functionLike) { macros_.Add(name, functionLike, source); },
        [&](std::string_view name) { includes.emplace_back(name); });
    for (const std::string& name : includes) {
      const std::string found = FindHeader(name, {platform::ExtractFilePath(path), headersPath_});
      if (!found.empty()) Read(found);
    }
  }

 private:
  THeaderMacros& macros_;
  const std::string& headersPath_;
  std::unordered_set<std::string> read_;
};

}  // namespace

const THeaderMacros::TMacro* THeaderMacros::Find(std::string_view name) const {
  const auto at = macros_.find(std::string(name));
  return at == macros_.end() ? nullptr : &at->second;
}

void THeaderMacros::Add(std::string_view name, bool functionLike, const std::string& source) {
  macros_.try_emplace(std::string(name), TMacro{functionLike, source});
}

void THeaderMacros::AddDefinitions(std::string_view text, const std::string& source) {
  ScanDirectives(
      text, [&](std::string_view name, bool functionLike) { Add(name, functionLike, source); },
      [](std::string_view) {});
}

void THeaderMacros::AddList(const std::string& path, bool functionLike) {
  const std::string source = "the game's headers (" + platform::ExtractFileName(path) + ")";
  for (const std::string& line : platform::SplitLines(platform::ReadFileBytes(path))) {
    const std::string name = platform::Trim(line);
    if (!name.empty()) Add(name, functionLike, source);
  }
}

std::vector<std::string> IncludedFiles(std::string_view text) {
  std::vector<std::string> names;
  ScanDirectives(text, [](std::string_view, bool) {}, [&names](std::string_view name) { names.emplace_back(name); });
  return names;
}

THeaderMacros ReadHeaderMacros(std::string_view templateText, const std::string& headersPath,
                               const std::string& listFolder) {
  THeaderMacros macros;
  const std::vector<std::string> includes = IncludedFiles(templateText);
  if (includes.empty()) return macros;
  std::string whyNotHeaders;
  if (headersPath.empty()) {
    whyNotHeaders = "no HeadersPath is set";
  } else if (!platform::DirectoryExists(headersPath)) {
    whyNotHeaders = "HeadersPath " + headersPath + " is no folder";
  } else {
    std::vector<std::string> paths;
    for (const std::string& include : includes) {
      const std::string name = platform::ReplaceAll(include, "##HEADERS_PATH##", headersPath);
      const std::string path = FindHeader(name, {std::string(), headersPath});
      if (path.empty()) {
        whyNotHeaders = "the header " + name + " is not in HeadersPath " + headersPath;
        break;
      }
      paths.push_back(path);
    }
    if (whyNotHeaders.empty()) {
      THeaderReader reader(macros, headersPath);
      for (const std::string& path : paths) reader.Read(path);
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
