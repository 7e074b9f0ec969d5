/*
 * Keeps an ini in memory as an ordered list of sections, each an ordered list of key/value
 * entries. Load parses text into that model, the lookups go through Find, WriteString escapes what
 * it stores and then replaces or appends, and ToText writes the model back out. Load and
 * WriteString each take a fresh revision from one counter shared by every IniFile.
 */
#include "platform/ini.h"

#include <atomic>

#include "platform/files.h"
#include "platform/strings.h"

namespace platform {

std::string IniValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r' || value[i] == '\n') {
      // A CR directly followed by LF is one break, so the LF is skipped: "a\r\nb" becomes a,
      // backslash, n, b, not two escapes.
      if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += "\\n";
    } else {
      out += value[i];
    }
  }
  return out;
}

// The order matters. For " a]b\r\n ", IniValue gives " a]b\\n ", Trim gives "a]b\\n", and
// ReplaceAll gives "a_b\\n".
std::string IniSectionName(std::string_view name) { return ReplaceAll(Trim(IniValue(name)), "]", "_"); }

IniFile::IniFile(const std::string& path) : path_(path) {
  if (FileExists(path)) Load(ReadFileBytes(path));
}

IniFile IniFile::FromText(const std::string& text) {
  IniFile ini;
  ini.Load(text);
  return ini;
}

// Pre-increment makes the first revision 1. The atomic keeps revisions distinct when inis are
// changed on several threads.
uint64_t IniFile::NewRevision() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

void IniFile::Load(const std::string& text) {
  revision_ = NewRevision();
  Section* current = nullptr;
  for (const std::string& raw : SplitLines(text)) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A header with no "]" takes the rest of the line, so "[abc" names the section "abc".
      std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // A repeated header reopens the earlier section, so its keys join that section's entries.
      current = Find(name);
      if (!current) {
        sections_.push_back({name, {}});
        current = &sections_.back();
      }
      continue;
    }
    size_t eq = line.find('=');
    // Lines without "=" and key lines that come before any header are dropped.
    if (eq == std::string::npos || !current) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    bool replaced = false;
    for (Entry& e : current->entries)
      if (SameText(e.key, key)) {
        replaced = true;
        break;  // the first of two equal keys wins, as a lookup from the top would find it
      }
    if (!replaced) current->entries.push_back({key, value});
  }
}

// Names are looked up in the form the file holds them, so that a section written under a name
// with a line break or a "]" is found again under that name.
const IniFile::Section* IniFile::Find(const std::string& section) const {
  // The caller's name is put in the stored form first, so a name with a line break or "]" matches
  // what WriteString stored.
  const std::string name = IniSectionName(section);
  for (const Section& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

IniFile::Section* IniFile::Find(const std::string& section) {
  // This overload is reached only through a non-const object, so handing back a mutable pointer to
  // the const lookup's result writes to nothing declared const.
  return const_cast<Section*>(static_cast<const IniFile*>(this)->Find(section));
}

bool IniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  const Section* s = Find(section);
  if (!s) return false;
  for (const Entry& e : s->entries)
    if (SameText(e.key, key)) return true;
  return false;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  const Section* s = Find(section);
  if (!s) return fallback;
  for (const Entry& e : s->entries)
    if (SameText(e.key, key)) return e.value;
  return fallback;
}

void IniFile::WriteString(const std::string& section, const std::string& rawKey, const std::string& rawValue) {
  revision_ = NewRevision();
  // Load splits a line at its first "=". A key "a=b" would otherwise read back as key "a" with
  // value "b=...".
  const std::string key = ReplaceAll(IniValue(rawKey), "=", "_");
  const std::string value = IniValue(rawValue);
  Section* s = Find(section);
  if (!s) {
    sections_.push_back({IniSectionName(section), {}});
    // The pointer into sections_ is used before anything else is pushed, while it still points at
    // that section.
    s = &sections_.back();
  }
  for (Entry& e : s->entries)
    if (SameText(e.key, key)) {
      e.value = value;
      return;
    }
  s->entries.push_back({key, value});
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section))
    for (const Entry& e : s->entries) keys.push_back(e.key);
  return keys;
}

std::string IniFile::ToText() const {
  StringList lines;
  for (const Section& s : sections_) {
    // A blank line follows each section, as the test's expected text shows.
    lines.push_back("[" + s.name + "]");
    for (const Entry& e : s.entries) lines.push_back(e.key + "=" + e.value);
    lines.push_back("");
  }
  return JoinLines(lines);
}

void IniFile::Save() const { WriteFileBytes(path_, ToText()); }

}  // namespace platform
