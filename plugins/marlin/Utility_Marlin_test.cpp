/*
 * Checks the scanner's free functions without a window or script engine: which options count as
 * candidates, how ScanPlayerOptions lists them and resets the fields, and the status text for a
 * count. Each case builds its dialogue with DialogBuilder.
 */
#include "plugins/marlin/Utility_Marlin.h"

#include <gtest/gtest.h>

#include "plugins/marlin/scannertest.h"
#include "zor/testdialog.h"

namespace marlin {
namespace {

// One option to try: its notes, its two link flags, and whether it is expected to be listed.
struct CandidateCase {
  const char* notes;
  bool linkIsSkillCheck;
  bool linkIsCustomProc;
  bool listed;
};

// The cases expect "failed" together with a lower-case "check" or "test"; an option that already
// links to a skill check or a custom procedure is never listed.
TEST(IsSkillCheckCandidate, NotesMustAnnounceAFailedCheckInLowerCase) {
  const CandidateCase cases[] = {
      {"Lockpick check failed, go to Node7.", false, false, true},
      {"Sneak test failed, goes to Node3", false, false, true},
      {"failed the lockpick check", false, false, true},
      {"Check failed", false, false, false},
      {"TEST FAILED", false, false, false},
      {"test passed", false, false, false},
      {"it failed", false, false, false},
      {"", false, false, false},
      {"Lockpick check failed, go to Node7.", true, false, false},
      {"Lockpick check failed, go to Node7.", false, true, false},
  };
  for (const CandidateCase& c : cases) {
    zor::DialogBuilder d;
    zor::option& opt = d.Option(d.Node("Node1", ""), "Let me try.", "Node2", 0, 0, c.notes);
    opt.LinkIsSkillCheck = c.linkIsSkillCheck;
    opt.LinkIsCustomProc = c.linkIsCustomProc;
    EXPECT_EQ(IsSkillCheckCandidate(opt), c.listed) << c.notes;
  }
}

// Option indices count every option of the node, listed or not. The skill-check-linked option is
// left out, and a line break inside the notes is kept. All fields are cleared except the modifier,
// which keeps -20.
TEST(ScanPlayerOptions, ListsCandidatesInTableOrderAndClearsTheFields) {
  zor::DialogBuilder d;
  zor::dlgnode& n1 = d.Node("Node1", "");
  d.Option(n1, "Hello.", "Node2", 0, 0, "");
  d.Option(n1, "Pick it.", "Node2", 0, 0, "Lockpick check failed, go to Node3.");
  zor::dlgnode& n2 = d.Node("Node2", "");
  d.Option(n2, "Talk.", "Node1", 0, 0, "Speech test failed");
  d.Option(n2, "Done.", "SkillCheck_1", 0, 0, "Speech test failed").LinkIsSkillCheck = true;
  d.Option(n2, "Heal.", "Node3", 0, 0, "first aid check failed\r\ngo to Node1");
  d.Node("Node3", "");

  ScannerFields fields{"old notes", "old text", "Node9", "Node8", 4, -20, "old status"};
  const std::vector<CandidateRow> rows = ScanPlayerOptions(&d.Dialog(), fields);

  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Columns(), (std::array<std::string, 3>{"Node1", "1", "Lockpick check failed, go to Node3."}));
  EXPECT_EQ(rows[1].Columns(), (std::array<std::string, 3>{"Node2", "0", "Speech test failed"}));
  EXPECT_EQ(rows[2].Columns(), (std::array<std::string, 3>{"Node2", "2", "first aid check failed\r\ngo to Node1"}));
  EXPECT_EQ(fields, (ScannerFields{"", "", "", "", -1, -20, ""}));
}

TEST(ScanPlayerOptions, NoSnapshotAndAnEmptyDialogueGiveNoRows) {
  ScannerFields fields;
  EXPECT_TRUE(ScanPlayerOptions(nullptr, fields).empty());
  zor::DialogBuilder d;
  EXPECT_TRUE(ScanPlayerOptions(&d.Dialog(), fields).empty());
}

// The wording stays plural even for a count of one.
TEST(ScanStatusText, CountsTheCandidates) {
  EXPECT_EQ(ScanStatusText(0), "No potential skill check player options found.");
  EXPECT_EQ(ScanStatusText(1), "1 player options needing skill checks detected.");
  EXPECT_EQ(ScanStatusText(12), "12 player options needing skill checks detected.");
}

}  // namespace
}  // namespace marlin
