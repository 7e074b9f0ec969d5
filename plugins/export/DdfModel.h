#pragma once
// The model of the older DDF dialect: what its grammar fills while it reads an exported DDF text
// and what its writer turns into the message file and the script source. Its tables have fixed
// capacities; what does not fit is refused and reported through OnTableFull, never written past
// a table's end.
//
// The plug-in keeps one model for as long as it is loaded (Shared): header values, the message
// counter and the start entries of one export carry over to the next, while each parse starts
// with an empty message table and no nodes (ResetDdfModel).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "ddf/DdfModel.h"

namespace osprey {

// The capacities of the tables.
constexpr int32_t kMaxMessages = 2601;
constexpr int32_t kMaxNodes = 271;
constexpr int32_t kMaxOptions = 41;  // per node
constexpr int32_t kMaxStartNodes = 21;

// One message of the message file: comment, number and the text exactly as it stood between
// its quotes. The record is the current dialect's.
using ddf::msgdata;
// One start entry: condition (empty for the default entry) and target node.
using ddf::startnode;

// One player option.
struct poption {
  std::string Notes;          // NOTES text; empty without
  std::string ConditionText;  // built by Conds; empty without CONDITION
  int32_t Intelligence = 0;   // INT value
  std::string Message;        // message expression of the option's text
  int32_t Reaction = 0;       // 1 NEUTRAL, 2 GOOD, 3 BAD; 0 when no reaction word was read
  std::string LinkTo;         // GOTO target
};

// One dialogue node.
struct dialoguenode {
  std::string Notes;          // NOTES text, written inside the node procedure
  std::string Name;           // procedure name
  std::string Remark;         // text in parentheses after the name; replaces the node comment
  std::string NPCMessage;     // message expression of the NPC line
  std::string FemaleMessage;  // message expression of the FEMALE line; empty without
  bool IsRandomFloats = false;
  int32_t FirstFloatMsg = 0;  // first message number of a random-float node's texts
  int32_t LastFloatMsg = 0;   // last message number of a random-float node's texts
  std::vector<poption> Options;  // at most kMaxOptions, in text order

  int32_t OptionCount() const { return static_cast<int32_t>(Options.size()); }
};

// Which table refused an entry.
enum TModelTable : int32_t { mtMessages = 0, mtNodes = 1, mtOptions = 2, mtStartNodes = 3 };

class TDdfModel : public ddf::TMessageCounter {
 public:
  // The model of the loaded plug-in.
  static TDdfModel& Shared();

  TDdfModel();

  // Header values; they keep their values from one parse to the next.
  std::string DdfMSGOutputName;   // path of the message file
  std::string DdfSCROutputName;   // path of the script source
  std::string DdfScriptTemplate;  // path of the script template
  std::string DdfScriptID;        // the script identifier as written
  std::string DdfNPCName;
  std::string DdfDescription;
  std::string DdfLocation;

  // Parse state shared by the productions.
  std::string CurrentCondition;    // condition being built by Conds
  std::string CurrentMessageExpr;  // message expression of the last Stringdata
  std::string CurrentMessageText;  // text of the string item being registered
  int32_t FirstItemMessage = 0;    // number of the first item of a Stringdata, when a string
  int32_t StringdataMark = 0;      // message count when the last Stringdata began
  int32_t PlusCount = 0;           // "+" read in the current Stringdata

  // Called when a table is full and an entry is refused.
  std::function<void(TModelTable Table)> OnTableFull;

  int32_t DdfMessageCount() const { return MessageCount_; }
  int32_t DdfNodeCount() const { return static_cast<int32_t>(Nodes_.size()); }
  int32_t DdfStartNodeCount() const { return static_cast<int32_t>(StartNodes_.size()); }

  // The registered messages, in the order of registration.
  std::span<const msgdata> DdfMessages() const {
    return {Messages_.data(), static_cast<size_t>(MessageCount_)};
  }
  // The comment of table entry index, also of one beyond the registered messages.
  std::string_view MessageComment(int32_t index) const;
  // The nodes read by the last parse; they stay readable until the next reset.
  const dialoguenode& DdfNode(int32_t index) const { return *Nodes_[static_cast<size_t>(index)]; }
  const std::vector<startnode>& DdfStartNodes() const { return StartNodes_; }

  // Empties the message table (comments too) and the node table. Header values, the counter
  // and the start entries stay.
  void ResetDdfModel();

  // The number of Text when it is registered; otherwise Text is added under ProposedNumber
  // (refused when the table is full) and ProposedNumber returned.
  int32_t RegisterMessage(int32_t ProposedNumber, const std::string& Text);
  bool MessageTextExists(const std::string& Text) const;
  // The number of the first entry with exactly this text; 0 when there is none.
  int32_t MessageNumberOfText(const std::string& Text) const;

  // The numbering steps of one message text (Stringdata): BeginStringdata, one item, then for
  // every "+" StringdataPlus and the next item. The counter advances after every string item.
  void BeginStringdata();
  void StringdataVariable(const std::string& Name);
  void StringdataString(const std::string& Text);
  void StringdataPlus();

  // Starts a node named Name and returns it; when the node table is full the node is read into
  // a scratch record that no table holds.
  dialoguenode& BeginNode(const std::string& Name);
  // The node being read (or the last one read).
  dialoguenode& CurrentNode() { return *Building_; }
  // Adds an option to the node being read, refused beyond kMaxOptions.
  void AddOption(poption Option);
  // Gives the table entry at StringdataMark the comment of the node being read:
  // "Node <index> [<name>]", or its Remark when it has one.
  void GiveNodeComment();

  // Start entries: a STARTNODES section begins afresh; entries beyond kMaxStartNodes are refused.
  void ClearStartNodes() { StartNodes_.clear(); }
  void AddStartNode(startnode Entry);

 private:
  void Refuse(TModelTable Table) const {
    if (OnTableFull) OnTableFull(Table);
  }

  ddf::TTextStore Texts_;          // the message texts and comments
  std::vector<msgdata> Messages_;  // kMaxMessages entries; the first MessageCount_ registered
  int32_t MessageCount_ = 0;
  // Text to the index of the first entry with that text, so that a lookup never scans the table.
  std::unordered_map<std::string, int32_t> MessageIndex_;
  std::vector<std::unique_ptr<dialoguenode>> Nodes_;
  std::vector<startnode> StartNodes_;
  dialoguenode Scratch_;               // a node that did not fit
  dialoguenode* Building_ = &Scratch_;
  bool BuildingInTable_ = false;
  bool FirstItemIsString_ = false;     // the current Stringdata began with a string
};

}  // namespace osprey
