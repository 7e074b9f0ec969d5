/*
 * Tests the scanner window's logic against small dialogues built in memory: the exact script
 * statements and their quoting, the skill, modifier and failure node suggested by notes, refusals
 * that send only a debug line and a warning box, the order of actions over a whole generate run,
 * and how notes edited in the list differ from notes kept in the dialogue. Each handler writes its
 * effects to an ActionLog, so one comparison checks the whole ordered list of actions. The window
 * class itself is only checked for its layout and border.
 */
#include "plugins/marlin/chtoolwin.h"

#include <gtest/gtest.h>

#include "plugins/marlin/Utility_Marlin.h"
#include "plugins/marlin/scannertest.h"
#include "zor/testdialog.h"

namespace marlin {
namespace {

using Action = ActionLog::Action;
using Kind = ActionLog::Kind;

// Short builders for expected log entries, so each expectation reads as the sequence the window
// would produce.
Action Script(const std::string& text) { return {Kind::Script, text}; }
Action Debug(const std::string& text) { return {Kind::Debug, text}; }
Action Warning(const std::string& text) { return {Kind::Warning, text}; }

// These are indexes into kSkillNames, as ScannerFields.SkillIndex holds them; the statements carry
// index + 1, so kSpeech (14) appears as 15 in addskillcheck and kBarter (15) as 16.
constexpr int32_t kLockpick = 9, kSneak = 8, kSpeech = 14, kBarter = 15, kFirstAid = 6, kScience = 12;

// The statements are compared character for character, including the space before the skill check
// name in SetOptionToSkillCheck that the other statements lack.
TEST(Statements, HaveTheEditorsForm) {
  EXPECT_EQ(AddSkillCheckStatement("Node5", 2, 15, -10, "Node6", "Node7"),
            "addskillcheck('Node5','SkillCheck_2_Node5',15,-10,'Node6','Node7');");
  EXPECT_EQ(SetOptionToSkillCheckStatement("Node5", 2), "SetOptionToSkillCheck('Node5',2, 'SkillCheck_2_Node5');");
  EXPECT_EQ(EditPlayerOptionStatement("Node5", 2), "EditPlayerOption('Node5',2);");
  EXPECT_EQ(SkillCheckName("Node5", 2), "SkillCheck_2_Node5");
}

// Each pair is a text and its expected literal: an empty text gives two quotes, a quote is
// doubled, and a control character leaves the quotes as #code, so a leading tab yields an empty
// literal before #9 and a trailing CR ends on #13 with no empty literal after it.
TEST(Statements, TextsCannotLeaveTheirStringLiteral) {
  const std::pair<const char*, const char*> literals[] = {
      {"", "''"},
      {"Node1", "'Node1'"},
      {"O'Brien", "'O''Brien'"},
      {"'", "''''"},
      {"a\r\nb", "'a'#13#10'b'"},
      {"\tx", "''#9'x'"},
      {"a\r", "'a'#13"},
  };
  // The text is streamed after a failure so the failing case is named.
  for (const auto& [text, literal] : literals) EXPECT_EQ(ScriptString(text), literal) << text;

  // A name written to end the call and start another stays one quoted argument.
  EXPECT_EQ(AddSkillCheckStatement("X');Evil('", 0, 1, 0, "a'b", "Node7"),
            "addskillcheck('X'');Evil(''','SkillCheck_0_X'');Evil(''',1,0,'a''b','Node7');");
  // The other two statements quote the node the same way, including inside the generated skill
  // check name.
  EXPECT_EQ(SetOptionToSkillCheckStatement("O'Brien", 3),
            "SetOptionToSkillCheck('O''Brien',3, 'SkillCheck_3_O''Brien');");
  EXPECT_EQ(EditPlayerOptionStatement("O'Brien", 3), "EditPlayerOption('O''Brien',3);");
}

// A dialogue whose first node holds one candidate option per notes text under test.
class Scanner : public ::testing::Test {
 protected:
  // Node1 is the only node that receives candidate options; the others exist so that links and
  // failure nodes such as Node3 and Node7 resolve, while Node9 and Node99 stay unresolved.
  void SetUp() override {
    start_ = &d_.Node("Node1", "");
    for (const char* name : {"Node2", "Node3", "Node6", "Node7"}) d_.Node(name, "");
  }
  // Appends an option to Node1 and returns the row for it; the index is the option count after
  // appending minus one, so the first call gives 0 and the second gives 1. The link becomes the
  // success node the window shows.
  CandidateRow Candidate(const char* notes, const char* link = "Node6", const char* text = "Let me try.") {
    d_.Option(*start_, text, link, 0, 0, notes);
    return {"Node1", start_->OptionCount - 1, notes};
  }

  zor::DialogBuilder d_;
  // The node that Candidate adds options to; it is set in SetUp before any test calls Candidate.
  zor::dlgnode* start_ = nullptr;
};

// One notes text, the skill selected before it is shown, and the skill, modifier, failure node and
// status expected afterwards.
struct SuggestionCase {
  const char* notes;
  int32_t skillBefore;
  int32_t skill;
  int32_t modifier;
  const char* failureNode;
  const char* status;
};

// From the cases: a named skill replaces the earlier one; with Moderate then Impossible the
// modifier is -80; Very Difficult and Very difficult give different modifiers (-10 and -20); with
// no skill named the earlier selection (3) stays; with Speech and Barter both named Barter is
// chosen; and the text after go to becomes the failure node even when it resolves to no node.
TEST_F(Scanner, SuggestsParametersFromTheNotes) {
  const char* ok = "Skill check parameters OK.";
  const SuggestionCase cases[] = {
      {"Lockpick check failed, go to Node7.", -1, kLockpick, 0, "Node7", ok},
      {"Sneak test failed, goes to Node3", -1, kSneak, 0, "Node3", ok},
      {"lockpick check failed; Moderate then Impossible", -1, kLockpick, -80, "", ok},
      {"Very Difficult science check failed", -1, kScience, -10, "", ok},
      {"Very difficult science check failed", -1, kScience, -20, "", ok},
      {"Hard first aid check failed", -1, kFirstAid, -10, "", ok},
      {"Insanely difficult check failed", 3, 3, -50, "", ok},
      {"Easy speech or barter check failed", -1, kBarter, 0, "", ok},
      {"Speech check failed", kBarter, kSpeech, 0, "", ok},
      {"check failed, go to Node\r\n7 now", kSneak, kSneak, 0, "Node\r\n7", "Warning: Unresolved failure node Node\r\n7"},
      {"check failed, go to Node99", -1, -1, 0, "Node99", "Warning: Unresolved failure node Node99"},
      {"check failed, then go to", -1, -1, 0, "", "Warning: Unresolved failure node "},
  };
  for (const SuggestionCase& c : cases) {
    const CandidateRow row = Candidate(c.notes);
    // Every text starts as x and the modifier as 7, so the expectation proves that each one is
    // overwritten and that the modifier goes back to 0.
    ScannerFields fields{"x", "x", "x", "x", c.skillBefore, 7, "x"};
    ShowCandidate(&d_.Dialog(), &row, fields);
    EXPECT_EQ(fields, (ScannerFields{c.notes, "Let me try.", c.failureNode, "Node6", c.skill, c.modifier, c.status}));
  }
}

// With no row, every text and the skill are cleared, but the modifier keeps -5, whereas showing a
// row resets it to 0.
TEST_F(Scanner, NoSelectionClearsAllButTheModifier) {
  ScannerFields fields{"notes", "text", "Node7", "Node6", kSneak, -5, "status"};
  ShowCandidate(&d_.Dialog(), nullptr, fields);
  EXPECT_EQ(fields, (ScannerFields{"", "", "", "", -1, -5, ""}));
}

// A second node also named Node1 gets options of its own before Candidate adds the only option of
// the first Node1, so a row must resolve to the first node and never to the twin.
TEST_F(Scanner, DuplicateNodeNamesUseTheFirstNode) {
  zor::dlgnode& twin = d_.Node("Node1", "");
  d_.Option(twin, "Twin's own.", "Node2", 0, 0, "");
  d_.Option(twin, "Twin's second.", "Node3", 0, 0, "Lockpick check failed, go to Node7.");
  Candidate("", "Node2", "First node's option.");

  ScannerFields fields;
  // The row's notes drive the suggestions, not the option's empty notes, so speech in the row
  // selects Speech.
  const CandidateRow first{"Node1", 0, "speech test failed"};
  ShowCandidate(&d_.Dialog(), &first, fields);
  EXPECT_EQ(fields, (ScannerFields{"speech test failed", "First node's option.", "", "Node2", kSpeech, 0,
                                   "Skill check parameters OK."}));

  // The first node has no option 1: the row shows no option text and no success node.
  const CandidateRow second{"Node1", 1, "Lockpick check failed, go to Node7."};
  // Option 1 exists only on the twin, so the player text and success node stay empty, while the
  // row's notes still supply the skill and the failure node.
  ShowCandidate(&d_.Dialog(), &second, fields);
  EXPECT_EQ(fields, (ScannerFields{second.Notes, "", "Node7", "", kLockpick, 0, "Skill check parameters OK."}));
}

// The skill, modifier and nodes come from the fields, not from the row's notes: the notes name
// Lockpick, yet Speech is sent as 15 with the modifier -10.
TEST_F(Scanner, CreatesTheSkillCheckAndAsksForARefresh) {
  const CandidateRow row = Candidate("Lockpick check failed, go to Node7.");
  const ScannerFields fields{row.Notes, "", "Node7", "Node6", kSpeech, -10, ""};
  ActionLog log;
  CreateSkillCheck(&d_.Dialog(), &row, fields, log);
  EXPECT_EQ(log.actions, (std::vector<Action>{
                             Script("addskillcheck('Node1','SkillCheck_0_Node1',15,-10,'Node6','Node7');"),
                             Script("SetOptionToSkillCheck('Node1',0, 'SkillCheck_0_Node1');"),
                             Script("RequestPluginRefresh;"),
                         }));

  // Inside a generate-all run only the two statements go out; GenerateAll sends the refresh once
  // at its end.
  ActionLog partOfAll;
  CreateSkillCheck(&d_.Dialog(), &row, fields, partOfAll, true);
  EXPECT_EQ(partOfAll.actions.size(), 2u);
}

struct RefusalCase {
  ScannerFields fields;
  std::vector<Action> actions;
};

// An unresolved or empty failure node gives a debug line and then a warning with the node name and
// an exclamation mark; a skill of -1 or kSkillCount (one past the last entry), or an empty success
// node, gives one warning naming the node. No case sends any statement.
TEST_F(Scanner, RefusesUnresolvedOrIncompleteParameters) {
  const CandidateRow row = Candidate("check failed");
  const std::string incomplete = "Unable to generate skill check for Node1, some fields are empty or incorrect.";
  const RefusalCase cases[] = {
      {{"", "", "Node99", "Node6", 0, 0, ""},
       {Debug("Skipping Node1 due to an incorrect failure node link."),
        Warning("Warning: Unresolved failure node Node99!\r\n\r\nSkill check not generated.")}},
      {{"", "", "", "Node6", 0, 0, ""},
       {Debug("Skipping Node1 due to an incorrect failure node link."),
        Warning("Warning: Unresolved failure node !\r\n\r\nSkill check not generated.")}},
      {{"", "", "Node7", "Node6", -1, 0, ""}, {Warning(incomplete)}},
      {{"", "", "Node7", "Node6", kSkillCount, 0, ""}, {Warning(incomplete)}},
      {{"", "", "Node7", "", 0, 0, ""}, {Warning(incomplete)}},
  };
  for (const RefusalCase& c : cases) {
    ActionLog log;
    CreateSkillCheck(&d_.Dialog(), &row, c.fields, log);
    // The failure node is streamed so a failing case can be told apart.
    EXPECT_EQ(log.actions, c.actions) << c.fields.FailureNode;
  }
  // Without a selected row nothing is logged at all, not even a warning.
  ActionLog none;
  CreateSkillCheck(&d_.Dialog(), nullptr, {"", "", "Node7", "Node6", 0, 0, ""}, none);
  EXPECT_TRUE(none.actions.empty());
}

// Five rows in list order show that a refusal does not stop the run, that the skill box carries
// over to rows whose notes name no skill, and that each option's own link becomes its success
// node.
TEST_F(Scanner, GenerateAllGoesThroughEveryRow) {
  Candidate("check failed, go to Node7.");           // no skill chosen yet: refused
  Candidate("Sneak check failed, go to Node3.", "Node2");
  Candidate("Hard check failed, go to Node6.");      // keeps Sneak from the row before
  Candidate("speech test failed, go to Node9.");     // unresolved failure node
  Candidate("Easy barter test failed, go to Node7.", "Node3");
  ScannerFields fields;
  // The rows come from ScanPlayerOptions, and the expected statements use option indexes 0 to 4 in
  // that order.
  const std::vector<CandidateRow> rows = ScanPlayerOptions(&d_.Dialog(), fields);
  ASSERT_EQ(rows.size(), 5u);

  ActionLog log;
  GenerateAll(&d_.Dialog(), rows, fields, log);
  // Option 3 names Speech but is stopped at its failure node Node9; sent skills are index + 1,
  // Sneak as 9 and Barter as 16.
  EXPECT_EQ(log.actions,
            (std::vector<Action>{
                Warning("Unable to generate skill check for Node1, some fields are empty or incorrect."),
                Script("addskillcheck('Node1','SkillCheck_1_Node1',9,0,'Node2','Node3');"),
                Script("SetOptionToSkillCheck('Node1',1, 'SkillCheck_1_Node1');"),
                Script("addskillcheck('Node1','SkillCheck_2_Node1',9,-10,'Node6','Node6');"),
                Script("SetOptionToSkillCheck('Node1',2, 'SkillCheck_2_Node1');"),
                Debug("Skipping Node1 due to an incorrect failure node link."),
                Warning("Warning: Unresolved failure node Node9!\r\n\r\nSkill check not generated."),
                Script("addskillcheck('Node1','SkillCheck_4_Node1',16,0,'Node3','Node7');"),
                Script("SetOptionToSkillCheck('Node1',4, 'SkillCheck_4_Node1');"),
                Script("RequestPluginRefresh;"),
            }));
  // The fields end as the last row showed them, with the status replaced by the completion text.
  EXPECT_EQ(fields, (ScannerFields{rows[4].Notes, "Let me try.", "Node7", "Node3", kBarter, 0,
                                   "Skill check generation complete."}));
}

// Even with no rows the refresh request goes out once and the status reports completion.
TEST_F(Scanner, GenerateAllOnAnEmptyListOnlyRefreshes) {
  ScannerFields fields;
  ActionLog log;
  GenerateAll(&d_.Dialog(), {}, fields, log);
  EXPECT_EQ(log.actions, (std::vector<Action>{Script("RequestPluginRefresh;")}));
  EXPECT_EQ(fields.Status, "Skill check generation complete.");
}

// Editing the memo rewrites the row's notes and reruns the suggestions on the new text: Impossible
// gives -80, Lockpick the skill and Node7 the failure node.
TEST_F(Scanner, EditedNotesChangeOnlyTheList) {
  Candidate("Sneak check failed, go to Node3.");
  ScannerFields fields;
  std::vector<CandidateRow> rows = ScanPlayerOptions(&d_.Dialog(), fields);
  ASSERT_EQ(rows.size(), 1u);
  ShowCandidate(&d_.Dialog(), &rows[0], fields);

  fields.Notes = "Impossible lockpick check failed, go to Node7.";
  NotesEdited(&d_.Dialog(), &rows[0], fields);
  EXPECT_EQ(rows[0].Notes, "Impossible lockpick check failed, go to Node7.");
  EXPECT_EQ(fields, (ScannerFields{rows[0].Notes, "Let me try.", "Node7", "Node6", kLockpick, -80,
                                   "Skill check parameters OK."}));

  // An emptied memo leaves the row as it was.
  fields.Notes.clear();
  NotesEdited(&d_.Dialog(), &rows[0], fields);
  EXPECT_EQ(rows[0].Notes, "Impossible lockpick check failed, go to Node7.");

  // The dialogue kept its notes, so a new scan brings them back.
  EXPECT_EQ(ScanPlayerOptions(&d_.Dialog(), fields)[0].Notes, "Sneak check failed, go to Node3.");
}

// The quote in the node name is doubled, and the call with a null row sends nothing.
TEST_F(Scanner, EditPlayerOptionNeedsASelectedRow) {
  const CandidateRow row{"O'Brien", 3, ""};
  ActionLog log;
  EditPlayerOption(&row, log);
  EditPlayerOption(nullptr, log);
  EXPECT_EQ(log.actions, (std::vector<Action>{Script("EditPlayerOption('O''Brien',3);")}));
}

// An empty list from LayoutProblems stands for every control having its own place; the window must
// also have a single border.
TEST(ScannerWindow, EveryControlHasItsOwnPlace) {
  ActionLog log;
  TForm1 window(log);
  EXPECT_EQ(ui::LayoutProblems(window), std::vector<std::string>{});
  EXPECT_EQ(window.Border, ui::FormBorder::Single);
}

}  // namespace
}  // namespace marlin
