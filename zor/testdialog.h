/*
 * Builds dialogs for tests record by record. The builder owns one dialog and each helper follows
 * the same steps: allocate a record with NewRecord, fill its fields from the arguments, and append
 * it to the owning list with AppendRecord. A failed append is reported through EXPECT_TRUE, which
 * fails the test but lets it continue. Helpers return the new record so tests can add options to a
 * node, conditions to an option, or change fields afterwards.
 */
#pragma once
// Dialogues for tests, built by hand from the model's records as the ZOR reader would leave them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "zor/SharedDLGData.h"

namespace zor {

// L: the layout of the tables, the plug-ins' (DialogBuilder) or the model's (HeldDialogBuilder).
template <class L>
class BasicDialogBuilder {
 public:
  using dialog = basic_dialog<L>;
  using dlgnode = basic_dlgnode<L>;
  using option = basic_option<L>;
  using floatnode = basic_floatnode<L>;
  using time_event_data = basic_time_event_data<L>;
  using starting_condition = basic_starting_condition<L>;

  // DefaultStartCondition is set explicitly rather than left to whatever NewRecord gives.
  BasicDialogBuilder() : dlg_(NewRecord<dialog>()) { dlg_->DefaultStartCondition = 0; }
  dialog& Dialog() { return *dlg_; }

  // The female text and the notes default to empty strings, so a test can pass only the name and
  // the NPC text.
  dlgnode& Node(const char* name, const char* npc, const char* female = "", const char* notes = "") {
    dlgnode* node = NewRecord<dlgnode>();
    node->Name = name;
    node->NPCText = npc;
    node->NPCFemaleText = female;
    node->Notes = notes;
    EXPECT_TRUE(AppendRecord(dlg_->Nodes, dlg_->NodeCount, node));
    return *node;
  }
  // Static because it adds to the node passed in, not to the builder's dialog. Every option gets
  // Intelligence 4, and a test that needs another value sets it on the returned option.
  static option& Option(dlgnode& node, const char* text, const char* link, int32_t reaction = 0,
                        int32_t gender = 0, const char* notes = "") {
    option* opt = NewRecord<option>();
    opt->PlayerText = text;
    opt->LinkTo = link;
    opt->Reaction = reaction;
    opt->Gender = gender;
    opt->Intelligence = 4;
    opt->Notes = notes;
    EXPECT_TRUE(AppendRecord(node.Options, node.OptionCount, opt));
    return *opt;
  }
  // linkNext is stored as given; conditions keep the order in which they were added.
  static void Condition(option& opt, const char* ssl, int32_t linkNext) {
    condition* cond = NewRecord<condition>();
    cond->SSLText = ssl;
    cond->LinkNext = linkNext;
    EXPECT_TRUE(AppendRecord(opt.Conditions, opt.ConditionCount, cond));
  }
  static void SkillCheck(dlgnode& node, const char* name, int32_t skill, int32_t modifier,
                         const char* success, const char* failure) {
    skillcheck* check = NewRecord<skillcheck>();
    check->Name = name;
    check->SkillNum = skill;
    check->DifficultyModifier = modifier;
    check->SuccessNode = success;
    check->FailureNode = failure;
    EXPECT_TRUE(AppendRecord(node.SkillChecks, node.SkillCheckCount, check));
  }
  // items: SSL text and link of each item.
  starting_condition& Start(const char* target, std::vector<std::pair<const char*, int32_t>> items) {
    // Each pair becomes one cond_data item, in the order given. The entry is appended to the
    // dialog only after all its items.
    starting_condition* entry = NewRecord<starting_condition>();
    entry->TargetNode = target;
    for (auto& [ssl, link] : items) {
      cond_data* item = NewRecord<cond_data>();
      item->SSL = ssl;
      item->Link = link;
      EXPECT_TRUE(AppendRecord(entry->Items, entry->ItemCount, item));
    }
    EXPECT_TRUE(AppendRecord(dlg_->StartConditions, dlg_->StartConditionCount, entry));
    return *entry;
  }
  floatnode& Float(const char* name, const char* notes, std::vector<const char*> texts) {
    floatnode* node = NewRecord<floatnode>();
    node->Name = name;
    node->Notes = notes;
    // Texts are appended one at a time in the order given, with a separate check on each append.
    for (const char* text : texts) EXPECT_TRUE(AppendText(node->Texts, node->TextCount, text));
    EXPECT_TRUE(AppendRecord(dlg_->FloatNodes, dlg_->FloatNodeCount, node));
    return *node;
  }
  TVariable& Variable(const char* name, int32_t kind, int32_t valueType) {
    TVariable* var = NewRecord<TVariable>();
    var->Name = name;
    var->Kind = kind;
    var->ValueType = valueType;
    EXPECT_TRUE(AppendRecord(dlg_->Variables, dlg_->VariableCount, var));
    return *var;
  }
  time_event_data& TimedEvent(const char* param, int32_t value, std::vector<const char*> code) {
    time_event_data* event = NewRecord<time_event_data>();
    event->FixedParamName = param;
    event->EnumValue = value;
    // Each code string becomes its own action record, so CodeLineCount ends up as the number of
    // strings given.
    for (const char* line : code) {
      action* act = NewRecord<action>();
      act->Line = line;
      EXPECT_TRUE(AppendRecord(event->Code, event->CodeLineCount, act));
    }
    EXPECT_TRUE(AppendRecord(dlg_->TimedEvents, dlg_->TimedEventCount, event));
    return *event;
  }
  void CustomProc(const char* name, const char* code, int32_t nodeIndex) {
    custom_proc* proc = NewRecord<custom_proc>();
    proc->Name = name;
    proc->Code = code;
    // nodeIndex is stored as given, without checking it against the dialog's node count.
    proc->NodeIndex = nodeIndex;
    EXPECT_TRUE(AppendRecord(dlg_->CustomProcs, dlg_->CustomProcCount, proc));
  }

 private:
  // Set once in the constructor; Dialog and every non-static helper work on this record.
  dialog* dlg_;
};

using DialogBuilder = BasicDialogBuilder<FixedTables>;
using HeldDialogBuilder = BasicDialogBuilder<HeldTables>;

}  // namespace zor
