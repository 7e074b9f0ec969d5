#pragma once
// The writer of one parsed DDF text: the message file, then the script source filled from the
// script template. The node headers and node procedures pass through two temporary files with
// fixed names in the current folder ("temp_procnames.tmp", "temp_code.tmp"), which the script
// reads back in pieces as it is written, so that neither text is held whole; while a run uses
// them it holds the folder's lock file "temp_files.lock", so that runs sharing a folder take
// their turns instead of reading each other's files. The message file and the script are
// replaced together at the end, so a file that cannot be read or written (platform::FileError)
// keeps both earlier files, and the temporary files go. A message text that the game cannot read
// whole (platform::TextError) is refused before any file is written, and so is a text with errors:
// its run replaces no output.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ddf/DdfModel.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace ddf {

// What the writer needs of the grammar that ran it, without depending on the grammar class.
struct TWriterHost {
  // Stores an error found while writing at the source position it concerns, so that the user
  // sees it like a syntax error (OnError, listing, count).
  std::function<void(int32_t ErrorCode, TSourcePos Pos, const std::string& Data)> StoreError;
  // Appends the grammar's OutputStream to its ListStream and empties it.
  std::function<void()> CopyOutputToList;
  // The parse stored errors: the names in the model may be what the recovery left, and are not
  // checked against each other (the run fails on the errors already).
  bool ParseFailed = false;
  // The DDF text's file, which messages about what its header names refer to.
  std::string SourceName;
};

// Error numbers the writer stores, after the grammar's own 0 to 86. Data names what is wrong.
enum TWriterErrorCode : int32_t {
  weNoTimedEvent = 87,  // Data: the DEFAULT_EVENT value
  weNoSkill = 88,       // Data: the skill check's name
  weNoTarget = 93,      // Data: what leads there and the target ("GOTO target Refsue")
  weNoName = 94,        // Data: the name that nothing defines and why ("X is no name of ...")
};

extern const char* const kTempProcNamesFile;  // "temp_procnames.tmp"
// Message texts of at least this many bytes in all: the message file is made while the script is.
constexpr size_t kMessagesMadeAhead = size_t{512} << 10;
extern const char* const kTempCodeFile;       // "temp_code.tmp"
// Held (platform::FileLock) while a run uses the temporary files of the current folder, the
// script compiler's included.
extern const char* const kTempFilesLock;  // "temp_files.lock"
// The locks that a run writing the message file at MsgPath and the script at ScriptPath holds
// from its first temporary file to its clean-up: that of the current folder, whose fixed-name
// files it uses, and that of each output's folder, so that runs started in other folders that
// write the same outputs take turns with it too, and one run's message file never ends up
// beside another's script. The folders of Others (files the run writes or reads back besides its
// outputs) are locked with them, all in one step.
platform::FileLocks LockRunFolders(const std::string& MsgPath, const std::string& ScriptPath,
                                   const std::vector<std::string>& Others = {});
// Removes the temporary files that the run wrote when it goes, also when the run fails on the
// way (a missing template or output folder, a full disk), so that none outlives the run; what
// stood at such a name and was not written (a folder) stays. Made while the folder's lock is
// held, before the first of them is written, and gone before the lock is released.
class TTempFilesMade {
 public:
  TTempFilesMade() = default;
  TTempFilesMade(const TTempFilesMade&) = delete;
  TTempFilesMade& operator=(const TTempFilesMade&) = delete;
  ~TTempFilesMade();
  // Writes the file whole (platform::WriteFiles) and notes it for removal.
  void Write(const char* File, platform::FileContent Content);

 private:
  std::vector<const char*> made_;
};

// Pieces of the writer that the export plug-in's older writer uses as well.

// Copies bytes to at and returns the end of the copy; the pieces of a line are mostly a few bytes
// long, which this copies without a call.
[[gnu::always_inline]] inline char* PutBytes(char* at, std::string_view bytes) {
  const size_t n = bytes.size();
  const char* from = bytes.data();
  if (n > 16) {
    std::memcpy(at, from, n);
  } else if (n >= 8) {  // two words that may overlap
    std::memcpy(at, from, 8);
    std::memcpy(at + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(at, from, 4);
    std::memcpy(at + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    at[0] = from[0];
    at[n / 2] = from[n / 2];
    at[n - 1] = from[n - 1];
  }
  return at + n;
}

// Collects lines, each ended by CR LF; a line is given as the pieces it is made of, so that no
// line is built as a text of its own first: its pieces are copied straight into one buffer. Given
// a sink, the lines go to it in pieces of some 64 KB as they are added (and the rest at Flush),
// instead of being kept.
class TLines {
 public:
  TLines() = default;
  explicit TLines(const platform::FileSink& sink) : sink_(&sink) { text_.resize(kPiece + 4096); }
  // Made where it is called, so that the size of a fixed piece is known there and the piece is
  // copied by its size.
  template <class... Pieces>
  [[gnu::always_inline]] void Add(const Pieces&... pieces) {
    const size_t bytes = (std::string_view(pieces).size() + ... + 2);
    char* at = used_ + bytes <= text_.size() ? text_.data() + used_ : Room(bytes);
    ((at = PutBytes(at, std::string_view(pieces))), ...);
    at[0] = '\r';
    at[1] = '\n';
    used_ += bytes;
    if (sink_ && used_ >= kPiece) Flush();
  }
  template <class... Pieces>
  void AddIf(bool condition, const Pieces&... pieces) {
    if (condition) Add(pieces...);
  }
  void Reserve(size_t bytes) { text_.reserve(bytes); }
  const std::string& Text() const {
    text_.resize(used_);
    return text_;
  }
  std::string Take() {
    text_.resize(used_);
    used_ = 0;
    return std::move(text_);
  }
  // Hands the lines collected so far to the sink.
  void Flush() {
    if (!sink_ || used_ == 0) return;
    (*sink_)(std::string_view(text_.data(), used_));
    used_ = 0;
  }

 private:
  static constexpr size_t kPiece = size_t{64} << 10;
  // Room for bytes more after what is collected: the buffer grows by doubling.
  char* Room(size_t bytes) {
    text_.resize(std::max(used_ + bytes, 2 * text_.size()));
    return text_.data() + used_;
  }
  const platform::FileSink* sink_ = nullptr;
  mutable std::string text_;  // the lines in its first used_ bytes
  size_t used_ = 0;
};

// The file as a line list; FileError when it cannot be read.
platform::StringList LoadList(const std::string& path);

// Hands a text on, piece by piece, as the text of a line list set to it: every lone CR and lone
// LF becomes CR LF, CR LF stays, and a text that does not end with a line end gets CR LF after
// its last line (an empty text stays empty). A CR that ends one piece and an LF that starts the
// next are one CR LF. For a text too large to be held whole to be split and joined.
class TListTextFilter {
 public:
  explicit TListTextFilter(const platform::FileSink& sink) : sink_(sink) {}
  void Add(std::string_view piece);
  // After the last piece: the line end that the text lacks, if any.
  void Finish();

 private:
  const platform::FileSink& sink_;
  bool heldCr_ = false;   // the last piece ended with a CR, not yet handed on
  bool openLine_ = false; // what was handed on ends within a line
  std::string crLf_;      // a piece with its line ends made CR LF
};

// A script template being filled. Each placeholder is replaced where the template itself has it:
// what a replacement put in is never searched again, so a dialogue's text that spells a
// placeholder stays as it is written, and the template text around a replacement never joins
// with it into a new one. The placeholders are filled in a fixed order, so where two overlap in
// the template the one filled first takes the characters they share.
class TTemplateText {
 public:
  // The template's text as its string list gives it back: split at CR LF, lone CR and lone LF,
  // every line ended by CR LF.
  explicit TTemplateText(std::string text);
  // Replaces what in the template's own text, at every occurrence or at the first, by with, in
  // which every lone CR and lone LF becomes CR LF, as the list's lines would give them back.
  void Replace(std::string_view what, std::string_view with, bool every) {
    Replace(what, std::string(with), every);
  }
  void Replace(std::string_view what, const char* with, bool every) {
    Replace(what, std::string_view(with), every);
  }
  // The same with a text that the template may keep without copying it.
  void Replace(std::string_view what, std::string&& with, bool every);
  // Makes a replacement's text, handing it to the sink, each time the text is written or taken;
  // what it raises ends that. For a text that is not held here (a file read back as it is
  // written).
  using TProducer = std::function<void(const platform::FileSink& sink)>;
  // Replaces what by the text that with makes, which it gives as a list's text already (no lone
  // CR or LF). Like every replacement's text it is not searched by later replacements.
  void Replace(std::string_view what, TProducer with, bool every = false);
  std::string Text() const;
  // The text, piece by piece, without joining it first.
  void WriteTo(const platform::FileSink& sink) const;

 private:
  struct TPiece {
    std::string Text;
    bool FromTemplate;   // searched by later replacements
    TProducer Produce;   // when set, makes the piece's text in place of Text
  };
  void Put(std::string_view what, TPiece&& with, bool every);
  std::vector<TPiece> pieces_;
};

// Raises platform::TextError (CheckMsgText) for the first message whose text the game's loader
// cannot read whole, naming the message and the node that NodeOfMessage gives for its number
// (empty for none).
void CheckMessageTexts(std::span<const msgdata> Messages,
                       const std::function<std::string(int32_t Number)>& NodeOfMessage);
// The message file, through sink: a heading naming the script file, the node count, then every
// message with its comment line before it when it has one. The comments are made such that the
// game's loader reads past them. The texts are not checked here (CheckMessageTexts).
void WriteMessageFile(const platform::FileSink& sink, const std::string& ScriptPath, int32_t NodeCount,
                      std::span<const msgdata> Messages);
// The message file's text, its texts checked first (CheckMessageTexts), so that a text the game
// cannot read costs nothing of the file.
std::string MessageFileText(const std::string& ScriptPath, int32_t NodeCount,
                            std::span<const msgdata> Messages,
                            const std::function<std::string(int32_t Number)>& NodeOfMessage);
// Whether a message expression (a number, or "mstr(<number>)" pieces joined with names) uses the
// message Number.
bool ExpressionUsesMessage(std::string_view Expression, int32_t Number);
// Whether a node's texts use the message Number: its NPC or female line, an option, its random
// floats. The nodes of both dialects have these fields.
template <class Node>
bool NodeUsesMessage(const Node& node, int32_t Number) {
  if (node.IsRandomFloats && Number >= node.FirstFloatMsg && Number <= node.LastFloatMsg) return true;
  if (ExpressionUsesMessage(node.NPCMessage, Number) || ExpressionUsesMessage(node.FemaleMessage, Number))
    return true;
  for (const auto& option : node.Options)
    if (ExpressionUsesMessage(option.Message, Number)) return true;
  return false;
}
// The NPC line of a node procedure through call ("Reply" or "NMessage"); with a female text the
// male line is followed by the female one. A comment text given is written as "// " line
// before its call.
void AddNpcCallLines(TLines& out, const std::string& call, const std::string& npc,
                     const std::string& female, const std::string* npcComment = nullptr,
                     const std::string* femaleComment = nullptr);
// An option's call: "if <condition> then " when there is one, then NOption, GOption or BOption
// by reaction (1, 2, 3); nothing for another reaction.
void AddOptionCallLines(TLines& out, const std::string& condition, int32_t reaction,
                        const std::string& message, const std::string& link,
                        int32_t intelligence);

class TDdfWriter {
 public:
  // Switches and settings; the program sets them from its command line and configuration.
  bool DebugNodes = false;        // "-debug_nodes": each node procedure names its node
  bool WriteMsgRefs = false;      // "-writeref": message comments in the node procedures
  bool DebugSkillChecks = false;  // "-debug_skillchecks": skill checks with debug lines
  bool DebugLocalVars = false;    // "-debug_local_vars": fills "##LOCALVARDEBUG##"
  bool CompileToInt = false;      // "-int": CompileScript runs on the saved script
  std::string HeadersPath;        // value of "##HEADERS_PATH##"
  // The folder of the lists of the game's header macros (the install folder), for the name check
  // when HeadersPath holds no headers (HeaderMacros.h).
  std::string HeaderListFolder;
  // Compiles the saved script into the game's .int and moves it where it belongs. Installed by
  // the program; with CompileToInt set and no CompileScript nothing happens.
  std::function<void(const std::string& ScriptPath)> CompileScript;
  // Prints a warning line about what the script leaves out; installed by the program.
  std::function<void(const std::string& Line)> Warning;
  // The names and targets of the text were checked already, by the converter that wrote it from
  // a dialogue, against the same names: the run checks them once.
  bool NamesChecked = false;

  // The talk procedure code of the last run.
  std::string TalkProcText;

  // Writes the message file and the script source of the model, every name as a script
  // identifier. Raises platform::TextError before anything is written when names of the model
  // are one name in the script or words it keeps for itself, the macros of the template's
  // headers among them (CheckScriptNames), unless the parse failed or NamesChecked is set. A
  // GOTO, start entry or skill check target that names no procedure of the script is stored as an
  // error at its place (weNoTarget), and so is a name of a condition or a text that nothing
  // defines (weNoName; only a warning when the header macros come from the shipped lists, since a
  // mod's own headers may define it); then nothing is written.
  void WriteScriptAndMessages(const TDdfModel& Model, const TWriterHost& Host);

  // The texts of the single steps.
  static std::string BuildTalkProcText(const TDdfModel& Model);
  static std::string MessageFileText(const TDdfModel& Model);
  // The message file's check alone (CheckMessageTexts), its nodes named as the text names them.
  static void CheckMessageTexts(const TDdfModel& Model);
  static std::string NodeHeadersText(const TDdfModel& Model);
  // The node procedures through sink, in pieces of some 64 KB as they are made.
  void WriteNodeProcs(const TDdfModel& Model, const platform::FileSink& sink) const;
  std::string NodeProcsText(const TDdfModel& Model) const;

  // The message text of a writer error number; empty for other numbers.
  static std::string ErrorText(int32_t ErrorCode, const std::string& Data);

 private:
  std::string SkillCheckProcsText(const TDdfModel& Model, const TWriterHost& Host) const;
  std::string LocalVarDebugText(const TDdfModel& Model) const;
  static std::string FirstTimedEventText(const TDdfModel& Model, const TWriterHost& Host);
};

}  // namespace ddf
