#include "platform/ini.h"

#include <atomic>

#include "platform/files.h"
#include "platform/strings.h"

namespace platform {

IniFile::IniFile(const std::string& path) : path_(path) {
  if (FileExists(path)) Load(ReadFileBytes(path));
}

IniFile IniFile::FromText(const std::string& text) {
  IniFile ini;
  ini.Load(text);
  return ini;
}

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
      std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      current = Find(name);
      if (!current) {
        sections_.push_back({name, {}});
        current = &sections_.back();
      }
      continue;
    }
    size_t eq = line.find('=');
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

const IniFile::Section* IniFile::Find(const std::string& section) const {
  for (const Section& s : sections_)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

IniFile::Section* IniFile::Find(const std::string& section) {
  for (Section& s : sections_)
    if (SameText(s.name, section)) return &s;
  return nullptr;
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

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  revision_ = NewRevision();
  Section* s = Find(section);
  if (!s) {
    sections_.push_back({section, {}});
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
    lines.push_back("[" + s.name + "]");
    for (const Entry& e : s.entries) lines.push_back(e.key + "=" + e.value);
    lines.push_back("");
  }
  return JoinLines(lines);
}

void IniFile::Save() const { WriteFileBytes(path_, ToText()); }

}  // namespace platform
