#pragma once
// The DDF model of a converted dialogue, made while its DDF text is written: the converter tells
// the builder what it writes, where it stands in the text, and the builder makes the very calls
// on the model that the DDF grammar makes when it reads that text, so that the compile of a
// ".zor" input needs no second parse. Where the grammar would report an error in the text (which
// the converter's own checks leave for odd dialogues only: no nodes, an empty procedure), the
// builder gives up, and the program compiles the written text as any DDF text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ddf/DdfModel.h"
#include "ddf/OutputEscapes.h"

namespace compiler {

// The DDF text as it is written, handed on in pieces of about kPieceSize bytes, with the place
// of the next byte as the DDF scanner counts places: lines from 1, a CR or an LF not after a CR
// starting one, the column counted from the line end before it.
class TDdfTextOut {
 public:
  static constexpr size_t kPieceSize = 64 * 1024;
  using TSink = std::function<void(std::string_view piece)>;

  explicit TDdfTextOut(TSink sink = nullptr) : sink_(std::move(sink)) {
    if (sink_) buffer_.reset(new char[kPieceSize]);
  }
  // Most pieces are a few bytes: those are looked at byte by byte, in line.
  void Append(std::string_view piece) {
    if (piece.empty()) return;
    if (piece.size() > kShortPiece) return AppendLong(piece);
    const char* p = piece.data();
    for (size_t i = 0; i < piece.size(); ++i) {
      const char c = p[i];
      if (static_cast<uint8_t>(c) <= '\r' && (c == '\r' || (c == '\n' && (i > 0 ? p[i - 1] : last_) != '\r'))) {
        ++line_;
        lineStart_ = offset_ + static_cast<int64_t>(i);
      }
    }
    offset_ += static_cast<int64_t>(piece.size());
    last_ = piece.back();
    Keep(piece);
  }
  void Line(std::string_view line) {
    Append(line);
    Append("\r\n");
  }
  // Appends text whose tokens begin at the offsets that offset(k) gives for k from 0 to count - 1
  // (in rising order), and gives place(k, where) the place of each.
  template <class Offset, class Place>
  void AppendNoting(std::string_view text, size_t count, Offset offset, Place place) {
    if (!HoldsLineEnd(text)) {
      // One line: each place is the first's, moved by its offset.
      const ddf::TSourcePos at = Pos();
      Append(text);
      for (size_t k = 0; k < count; ++k) place(k, ddf::TSourcePos{at.Line, at.Col + static_cast<int32_t>(offset(k))});
      return;
    }
    size_t copied = 0;
    for (size_t k = 0; k < count; ++k) {
      Append(text.substr(copied, offset(k) - copied));
      copied = offset(k);
      place(k, Pos());
    }
    Append(text.substr(copied));
  }
  // Where the next byte written stands.
  ddf::TSourcePos Pos() const { return {line_, static_cast<int32_t>(offset_ - lineStart_)}; }
  // Hands on what is held.
  void Flush();

 private:
  static constexpr size_t kShortPiece = 24;
  static bool HoldsLineEnd(std::string_view text) {
    return std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '\r', text.size());
  }
  void AppendLong(std::string_view piece);
  void Keep(std::string_view piece) {
    if (!sink_) return;
    if (used_ + piece.size() > kPieceSize) {
      Flush();
      if (piece.size() > kPieceSize) return sink_(piece);
    }
    std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
    used_ += piece.size();
  }

  TSink sink_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  int64_t offset_ = 0;      // bytes written
  int64_t lineStart_ = -2;  // where the last line end stands; as the scanner starts
  int32_t line_ = 1;
  char last_ = 0;
};

// One token of a condition as the converter wrote it: its DDF token number, its text as it
// stands and its place.
struct TDdfCondToken {
  int32_t Sym = 0;
  std::string_view Text;
  ddf::TSourcePos Pos;
};

// A text of the dialogue as the grammar reads it (Stringdata): the strings and names in order,
// each with its place.
struct TDdfTextItem {
  bool IsName = false;
  std::string_view Text;
  ddf::TSourcePos Pos;
};

class TDdfModelBuilder {
 public:
  // Without a model nothing is made.
  explicit TDdfModelBuilder(ddf::TDdfModel* model) : m_(model) {}

  bool Making() const { return m_ != nullptr; }
  // Whether the model is what the grammar makes of the text: false once the grammar would have
  // reported an error.
  bool Exact() const { return exact_; }
  // The grammar would report an error here.
  void GiveUp() { exact_ = false; }

  // Room for about this many messages.
  void ReserveMessages(size_t count) {
    if (!m_) return;
    m_->ReserveMessages(count);
    m_->ReserveIndex(count);
  }
  void Header(std::string_view msgName, std::string_view scrName, std::string_view scriptTemplate,
              std::string_view scriptId, std::string_view npcName, std::string_view description,
              std::string_view location);
  // DESCPROC text 0 (unknown), 1 (known) or 2 (detailed).
  void DescText(int32_t which, ddf::TSourcePos pos, std::string_view text);
  void BeginStartNodes();
  void StartCase(const std::vector<TDdfCondToken>& cond, std::string_view target, ddf::TSourcePos targetPos);
  void Variable(int32_t kind, std::string_view name);  // without a value
  void VariableString(std::string_view value);         // the value of the last variable
  void VariableInteger(int32_t value);
  void VariableFloat(std::string_view written);
  void TimedEvents(int32_t defaultEvent, ddf::TSourcePos pos);
  void TimedEvent(std::string_view name, int32_t enumValue, int32_t interval, int32_t intervalMax,
                  const std::vector<std::string_view>& code);
  // A node, to the end of its texts: the index it gets.
  void BeginNode(std::string_view name);
  void NodeRemark(std::string_view remark);
  void NodeNotes(std::string_view notes);
  void StartNum(int32_t number);
  void NewProc(std::string_view name, const std::vector<std::string_view>& code);
  void SkillCheck(std::string_view name, std::string_view field, ddf::TSourcePos fieldPos, int32_t modifier,
                  std::string_view success, ddf::TSourcePos successPos, std::string_view failure,
                  ddf::TSourcePos failurePos);
  void CustomCode(const std::vector<std::string_view>& code);
  void NpcText(const std::vector<TDdfTextItem>& items);
  void FemaleText(const std::vector<TDdfTextItem>& items);
  // A player option; cond empty without a condition.
  void Option(int32_t intelligence, int32_t reaction, const std::vector<TDdfCondToken>& cond,
              const std::vector<TDdfTextItem>& text, std::string_view linkTo, ddf::TSourcePos linkToPos,
              const std::string* notes);
  void ReserveOptions(int32_t count);
  // The texts of a random-float node, each a string of its own.
  void Floats(const std::vector<TDdfTextItem>& texts);

 private:
  void Stringdata(const std::vector<TDdfTextItem>& items, bool textNames);
  void UseName(std::string_view name, ddf::TSourcePos pos, bool call, bool text);
  // Conds over the tokens; false where the grammar would report an error, or leave tokens unread.
  bool Conds(const std::vector<TDdfCondToken>& cond);
  void CheckNumberTaken() {
    if (!m_->NumberTaken) return;
    m_->NumberTaken = false;
    GiveUp();
  }
  ddf::dialoguenode& Node() { return m_->DdfNodes.back(); }

  ddf::TDdfModel* m_;
  bool exact_ = true;
  int32_t nodeIndex_ = -1;
};

}  // namespace compiler
