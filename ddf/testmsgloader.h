#pragma once
// A message file read as the game's own loader reads it, for tests of every writer of one: a
// generated file is right when the game takes it whole. The loader knows fields and nothing
// else: it skips to the next "{", a field runs from there to the first "}", and three fields in
// a row are one entry (number, sound, text). It has no comment lines and no escapes; line feeds
// in a field are dropped. It gives up on the whole file at a "}" outside a field, at a number
// field that is not an optional sign and digits, and at a text of more than its buffer holds
// (1,024 bytes with the closing 0). A number given twice is no error: the later text is used.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ddf::test {

struct TMsgEntry {
  int32_t Number = 0;
  std::string Sound;
  std::string Text;  // as the game holds it: line feeds dropped
};

struct TMsgLoad {
  std::string Failure;            // why the game drops the file; empty when it loads
  std::vector<TMsgEntry> Entries;  // in file order, every entry read (up to a failure)

  bool Loaded() const { return Failure.empty(); }
  // The text the game shows for each number: a later entry replaces an earlier one.
  std::map<int32_t, std::string> Texts() const {
    std::map<int32_t, std::string> texts;
    for (const TMsgEntry& e : Entries) texts[e.Number] = e.Text;
    return texts;
  }
  // The numbers that more than one entry gives.
  std::vector<int32_t> RepeatedNumbers() const {
    std::map<int32_t, int> seen;
    std::vector<int32_t> repeated;
    for (const TMsgEntry& e : Entries)
      if (++seen[e.Number] == 2) repeated.push_back(e.Number);
    return repeated;
  }
  // How many entries give exactly this text (compared as the game holds it).
  size_t CountText(std::string_view text) const;
};

// The loader's text buffer, with the closing 0.
constexpr size_t kGameMsgTextBuffer = 1024;

// A text as the game holds it once loaded: without its line feeds.
inline std::string GameMsgText(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\n') out += c;
  return out;
}

inline size_t TMsgLoad::CountText(std::string_view text) const {
  const std::string game = GameMsgText(text);
  size_t n = 0;
  for (const TMsgEntry& e : Entries) n += e.Text == game;
  return n;
}

inline TMsgLoad LoadMsgAsGame(std::string_view bytes) {
  TMsgLoad load;
  size_t at = 0;
  // The next field, without its braces and line feeds; false at the end of the file before a
  // "{" (end is then true) or on a failure (recorded).
  auto field = [&](std::string& out, bool& end) {
    end = false;
    for (;; ++at) {
      if (at == bytes.size()) {
        end = true;
        return false;
      }
      if (bytes[at] == '{') break;
      if (bytes[at] == '}') {
        load.Failure = "mismatched delimiters at byte " + std::to_string(at);
        return false;
      }
    }
    const size_t open = at++;
    out.clear();
    for (; at < bytes.size() && bytes[at] != '}'; ++at)
      if (bytes[at] != '\n') out += bytes[at];
    if (at == bytes.size()) {
      load.Failure = "field at byte " + std::to_string(open) + " never ends";
      return false;
    }
    ++at;
    return true;
  };
  for (;;) {
    std::string number, sound, text;
    bool end = false;
    if (!field(number, end)) return load;  // the end of the file after a whole entry is its end
    if (!field(sound, end) || !field(text, end)) {
      if (end) load.Failure = "entry " + number + " lacks a field";
      return load;
    }
    // An optional sign and digits; the number is a 32-bit integer in the game.
    size_t digits = number[0] == '+' || number[0] == '-' ? 1 : 0;
    int64_t value = 0;
    bool valid = number.size() > digits;
    for (size_t i = digits; valid && i < number.size(); ++i) {
      valid = number[i] >= '0' && number[i] <= '9';
      value = value * 10 + (number[i] - '0');
      valid = valid && value <= int64_t{INT32_MAX} + 1;
    }
    if (number[0] == '-') value = -value;
    if (!valid || value > INT32_MAX) {
      load.Failure = "number field \"" + number + "\" is no number";
      return load;
    }
    if (text.size() >= kGameMsgTextBuffer) {
      load.Failure = "text of entry " + number + " is " + std::to_string(text.size()) + " bytes long";
      return load;
    }
    load.Entries.push_back({static_cast<int32_t>(value), sound, text});
  }
}

}  // namespace ddf::test
