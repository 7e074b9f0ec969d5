#pragma once
// Ini files: "[section]" lines and "key=value" lines; sections and keys compare without regard to
// case. A missing file reads as empty. Lines that are neither are kept out of the model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An ini line holds one key and its value, so texts are made to fit one line before they are
// stored: every line break (CR LF, a lone CR or a lone LF) becomes the two characters backslash
// and n. Backslashes are not escaped, since values are paths as often as not; a line break read
// back stays the two characters.
std::string IniValue(std::string_view value);
// A section name as the ini holds it: the value's form, blanks around it dropped as a reader
// drops them, and a "]" (which would end the name early) written as "_".
std::string IniSectionName(std::string_view name);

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
  // Section, key and value stored in the forms above, so that no text adds lines to the file.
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
