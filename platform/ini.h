#pragma once
// Ini files: "[section]" lines and "key=value" lines; sections and keys compare without regard to
// case. A missing file reads as empty. Lines that are neither are kept out of the model.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class IniFile {
 public:
  IniFile() = default;
  // Reads the file when it exists; a missing file gives an empty ini.
  explicit IniFile(const std::string& path);
  static IniFile FromText(const std::string& text);

  const std::string& FileName() const { return path_; }
  // Tells contents apart: two inis of one revision hold the same sections and values (a copy
  // keeps the revision of its original); every change gives a revision no ini had before.
  uint64_t Revision() const { return revision_; }
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  std::vector<std::string> ReadSection(const std::string& section) const;  // the keys
  // Writes the ini back to its file (CR LF line ends); FileError when that fails.
  void Save() const;
  std::string ToText() const;

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* Find(const std::string& section) const;
  Section* Find(const std::string& section);
  void Load(const std::string& text);

  std::string path_;
  std::vector<Section> sections_;
  uint64_t revision_ = NewRevision();
  static uint64_t NewRevision();
};

}  // namespace platform
