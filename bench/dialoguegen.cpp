/*
 * Builds DDF and ZOR dialogue texts from a shape whose counts decide every section, by plain
 * string appends with CR LF line ends and no randomness. Each choice (node kind, condition,
 * phrase, link target) is a function of the node, option and part indices, so one shape always
 * gives the same text. DdfMessageCount predicts how many message texts a shape yields by following
 * the same per-node rules AppendNode follows. DdfShapeForMessages uses that count to add nodes in
 * groups of eight and fills the remainder with AddMsg entries. GenerateDdf writes the header,
 * start nodes, variables, timed events, nodes and messages in that order; GenerateZor writes
 * variables, descriptions, nodes, procedures, float nodes, events and start conditions.
 */
#include "bench/dialoguegen.h"

#include <algorithm>

#include "ddf/DdfModel.h"

namespace bench {

namespace {

const char kCrLf[] = "\r\n";

// Phrases that make the texts read like dialogue and vary their lengths.
const char* const kPhrases[] = {
    "the road to the north is not safe after dark",
    "bring me three jars of clean water",
    "I have seen the caravan leave at dawn",
    "nobody goes into the old vault",
    "my brother keeps the keys to the gate",
    "the \\\"doctor\\\" in town sells nothing but rot-gut",
    "rain, sand, rain again",
    "you look like someone who can handle trouble",
};
// This count is the modulus of every phrase pick, so adding a phrase changes which phrase each
// text gets and therefore the generated bytes.
constexpr int32_t kPhraseCount = sizeof kPhrases / sizeof kPhrases[0];

std::string Num(int64_t n) { return std::to_string(n); }

// Node kinds by index: every eighth a random-float node, one in eight without options.
bool IsFloatNode(int32_t i) { return i % 8 == 7; }
// Nodes 3, 11, 19 and so on carry only the NPC line; nodes with i % 8 == 7 are float nodes and
// never reach this test.
bool HasOptions(int32_t i) { return i % 8 != 3; }
// Even nodes add a female NPC text, which is one more message each; float nodes all have odd
// indices and so never add one.
bool HasFemaleText(int32_t i) { return i % 2 == 0; }

std::string NodeName(int32_t i) { return "Node" + Num(1000 + i); }

// A distinct message text; the indices make it unique in the whole dialogue.
std::string Text(int32_t node, int32_t option, int32_t part) {
  // The node, option and part prefix keeps every text distinct, so each one counts as its own
  // message; for example, node 5, option 2, part 1 begins with "N5.2.1: ".
  std::string text = "N" + Num(node) + "." + Num(option) + "." + Num(part) + ": ";
  // Option -1 stands for the node's own texts; the phrase index must not go negative.
  text += kPhrases[static_cast<uint32_t>(node + option * 3 + part + 3) % kPhraseCount];
  // When node + option is a multiple of 11 (for example, node 4 with option 7), the text gets an
  // escaped line break, so multi-line messages are generated too.
  if ((node + option) % 11 == 0) text += ".\\nAnd one more line";
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

int32_t NodeMessages(const TDdfShape& shape, int32_t i) {
  // Five texts, matching the five RandomFloats that AppendNode writes for such a node.
  if (IsFloatNode(i)) return 5;
  // Two quoted NPC parts, plus one on even nodes; options add OptionsPerNode × PartsPerOption
  // texts. With the defaults, node 0 counts 3 + 80 = 83, node 1 counts 82 and node 3, which has no
  // options, counts 2.
  int32_t n = 2 + (HasFemaleText(i) ? 1 : 0);
  if (HasOptions(i)) n += shape.OptionsPerNode * shape.PartsPerOption;
  return n;
}

// The node a skill check stands in, or -1.
int32_t SkillCheckAt(const TDdfShape& shape, int32_t node) {
  // A float node has no options whose first Goto the check could take over.
  if (shape.SkillChecks <= 0 || IsFloatNode(node)) return -1;
  for (int32_t k = 0; k < shape.SkillChecks; ++k)
    if (static_cast<int64_t>(k) * shape.Nodes / shape.SkillChecks == node) return k;
  return -1;
}

void AppendHeader(std::string& out, const TDdfShape& shape) {
  out += "/* Generated dialogue: " + Num(shape.Nodes) + " nodes */";
  out += kCrLf;
  out += "MSGOutputName = " + Quoted(shape.MsgOutputName) + kCrLf;
  out += "SCROutputName = " + Quoted(shape.ScrOutputName) + kCrLf;
  // The named template must exist when the text is compiled: the test writes bench.tpl, and the
  // zormake run names template.tpl.
  out += "ScriptTemplate = " + Quoted(shape.ScriptTemplate) + kCrLf;
  out += "ScriptID = BENCH_NPC";
  out += kCrLf;
  out += "NPCName = \"Bench Trader\"";
  out += kCrLf;
  out += "Description = \"A trader who talks a lot.\\nHe never stops.\"";
  out += kCrLf;
  out += "Location = \"Bench town, market\"";
  out += kCrLf;
  out += kCrLf;
  out += "descproc begin; unknown = \"You see a trader.\" known = \"You see the bench trader.\" "
         "detailed = \"The trader counts his caps twice.\" end;";
  out += kCrLf;
}

void AppendStartNodes(std::string& out, const TDdfShape& shape) {
  out += "StartNodes";
  out += kCrLf;
  out += "Begin";
  out += kCrLf;
  out += "Case (local_var(LVAR_Herebefore) == 0): " + NodeName(0) + " EndCase";
  out += kCrLf;
  // Node 7 is named only when it exists; it is also the first float node.
  if (shape.Nodes > 7) {
    out += "Case (dude_is_female) and (local_var(LVAR_Herebefore) != 0): " + NodeName(7) +
           " EndCase";
    out += kCrLf;
  }
  // This is node 1, or node 0 in a one-node dialogue, so the default case never names a missing
  // node.
  out += "Case (default): " + NodeName(std::min(1, shape.Nodes - 1)) + " EndCase";
  out += kCrLf;
  out += "End";
  out += kCrLf;
}

void AppendVariables(std::string& out, const TDdfShape& shape) {
  for (int32_t v = 0; v < shape.Variables; ++v) {
    static const char* const kKinds[] = {"", "import ", "export ", "local "};
    // Kinds cycle plain, import, export and local by v % 4, so v1, v5, … are imports and v3, v7, …
    // are locals.
    out += "variable " + std::string(kKinds[v % 4]) + "v" + Num(v);
    // An imported variable is another script's: it takes no value here.
    switch (v % 4 == 1 ? 0 : v % 5) {
      case 0: break;
      case 1: out += " = " + Num(v * 7 - 20); break;
      case 2: out += " = \"value " + Num(v) + "\""; break;
      case 3: out += " = " + Num(v) + ".25"; break;
      default: out += ", local w" + Num(v); break;
    }
    out += ";";
    out += kCrLf;
  }
}

void AppendTimedEvents(std::string& out, const TDdfShape& shape) {
  if (shape.TimedEvents <= 0) return;
  out += "timed_events_block default_event=0; begin";
  out += kCrLf;
  for (int32_t e = 0; e < shape.TimedEvents; ++e) {
    // Events are numbered from 1 under the name EVENT_e; even events get an interval range from 10
    // + e to 60 + e, and odd events get a single value.
    out += "  time_event EVENT_" + Num(e) + "=" + Num(e + 1) + "; interval " + Num(10 + e);
    if (e % 2 == 0) out += " - " + Num(60 + e);
    out += "; code begin \"floater(" + Num(300 + e) + ");\", "
           "\"flush_add_timer_event_sec(self_obj, 30, EVENT_" + Num(e) + ");\" end";
    out += kCrLf;
  }
  out += "end";
  out += kCrLf;
}

// Every name a condition uses is one the script has: a local variable (every fourth from v3) is
// read through its macro, any other variable by its name.
std::string Condition(int32_t node, int32_t option, int32_t variables) {
  const int32_t pick = node + option;
  const int32_t locals = variables / 4;
  // Locals are v3, v7, v11 and so on. With 32 variables there are 8 of them, and pick 10 gives 10
  // % 8 × 4 + 3, which is v11; with no locals, v0 stands in.
  const std::string local = "v" + Num(locals > 0 ? pick % locals * 4 + 3 : 0);
  const int32_t plains = variables - locals;
  const int32_t plain = plains > 0 ? pick % plains : 0;
  // The other variables are counted 0 to plains − 1 and mapped past every fourth index. For
  // example, plain 5 gives 5 / 3 × 4 + 5 % 3, which is v6; with 32 variables, the highest is v30.
  const std::string var = "v" + Num(plain / 3 * 4 + plain % 3);
  // The form follows pick % 3, so neighbouring options draw different kinds of condition.
  switch (pick % 3) {
    case 0: return "(local_var(LVAR_" + local + ") >= " + Num(option) + ")";
    case 1: return "(dude_is_male) and (global_var(" + Num(node % 50) + ") != \"no\")";
    default:
      return "(obj_is_carrying_obj_pid(dude_obj, \"PID_" + Num(option) + "\")) or (" + var + " < " +
             Num(node) + ") and (dude_iq > 3)";
  }
}

std::string OptionTarget(const TDdfShape& shape, int32_t node, int32_t option) {
  // The last option leads to Node999, and on every third node the option before it leads to
  // Node998; all others go to a later node, wrapping at Nodes. For example, with 64 nodes, node 5,
  // option 2 goes to Node1008.
  if (option == shape.OptionsPerNode - 1) return "Node999";
  if (option == shape.OptionsPerNode - 2 && node % 3 == 0) return "Node998";
  return NodeName((node + option + 1) % shape.Nodes);
}

void AppendNode(std::string& out, const TDdfShape& shape, int32_t i, int32_t& procs) {
  out += "  " + NodeName(i) + ":";
  // Remarks (i % 6 == 1) and notes (i % 4 == 0) are independent, so nodes occur with neither, one
  // or both.
  if (i % 6 == 1) out += " (\"Remark of node " + Num(i) + "\")";
  if (i % 4 == 0) out += " notes \"Notes of node " + Num(i) + ".\\nSecond line.\"";
  out += kCrLf;
  // Each node's messages are numbered from 200 + 100 × i.
  out += "  StartNum=" + Num(200 + static_cast<int64_t>(i) * 100) + ";";
  out += kCrLf;
  // procs persists across calls, so at most CustomProcs procedures are added, at nodes 2, 7, 12
  // and so on.
  if (procs < shape.CustomProcs && i % 5 == 2) {
    out += "  add_new_proc Proc" + Num(procs) + " { \"give_xp(" + Num(procs * 10) +
           ");\", \"set_local_var(LVAR_Herebefore, 2);\" }";
    out += kCrLf;
    ++procs;
  }
  out += "  begin";
  out += kCrLf;
  const int32_t check = SkillCheckAt(shape, i);
  if (check >= 0) {
    // Field and modifier derive from the check number: check 3 uses skill field 4 and modifier 3 %
    // 7 × 5 − 15, which is 0.
    out += "    addskillcheck Check" + Num(check) +
           " { field = " + ddf::TDdfModel::SkillFieldWord(check % 18 + 1) + " modifier = " + Num(check % 7 * 5 - 15) + " onsuccess => " +
           NodeName((i + 1) % shape.Nodes) + " onfailure => Node999 }";
    out += kCrLf;
  }
  if (i % 5 == 0) {
    out += "    custom_code { \"set_local_var(LVAR_Herebefore, " + Num(i) +
           ");\", \"display_msg(\\\"node " + Num(i) + "\\\");\" }";
    out += kCrLf;
  }
  if (IsFloatNode(i)) {
    out += "    RandomFloats (";
    // Option 99 keeps these texts apart from the NPC texts (option 0) and the option texts (1 and
    // up).
    for (int32_t f = 0; f < 5; ++f) out += (f ? ", " : "") + Quoted(Text(i, 99, f));
    out += ")";
    out += kCrLf;
  } else {
    // Parts 0 and 1 of the NPC text sit around dude_name; together with the female text, these are
    // the two or three messages that NodeMessages counts.
    out += "    NPC: " + Quoted(Text(i, 0, 0)) + " + dude_name + " + Quoted(Text(i, 0, 1));
    if (HasFemaleText(i)) out += " female: " + Quoted(Text(i, 0, 2));
    out += ";";
    out += kCrLf;
    if (HasOptions(i)) {
      for (int32_t o = 0; o < shape.OptionsPerNode; ++o) {
        static const char* const kReactions[] = {"NEUTRAL", "GOOD", "BAD"};
        out += "    Player [int=" + Num(o % 10) + "] [reaction=" + kReactions[o % 3] + "]";
        // With ConditionEvery 3, options 0, 3, 6 and so on get a condition.
        if (shape.ConditionEvery > 0 && o % shape.ConditionEvery == 0)
          out += " condition: " + Condition(i, o, shape.Variables);
        out += ": ";
        for (int32_t p = 0; p < shape.PartsPerOption; ++p) {
          // The first join uses dude_name and later joins a plain +, so four parts read p0 +
          // dude_name + p1 + p2 + p3.
          if (p) out += p == 1 ? " + dude_name + " : " + ";
          out += Quoted(Text(i, o + 1, p));
        }
        std::string target = OptionTarget(shape, i, o);
        // The node's skill check replaces the first option's target, so the check is reached only
        // through option 0.
        if (o == 0 && check >= 0) target = "Check" + Num(check);
        out += ", Goto=>" + target;
        if (o % 7 == 3) out += " notes \"Option note " + Num(o) + ".\\nMore.\"";
        out += ";";
        out += kCrLf;
      }
    }
  }
  out += "  end";
  out += kCrLf;
}

}  // namespace

int32_t DdfMessageCount(const TDdfShape& Shape) {
  // A base of three messages, plus each AddMsg text and each node's count, summed in 64 bits and
  // narrowed at the end.
  int64_t n = 3 + static_cast<int64_t>(Shape.ExtraMessages);
  for (int32_t i = 0; i < Shape.Nodes; ++i) n += NodeMessages(Shape, i);
  return static_cast<int32_t>(n);
}

TDdfShape DdfShapeForMessages(int32_t Messages) {
  TDdfShape shape;
  shape.ExtraMessages = 0;
  // Nodes in groups of eight, as many as fit, at most 1024; ADDMSG texts make up the rest.
  shape.Nodes = 0;
  // Adds eight nodes at a time while the count fits. With the defaults, a group of eight holds 83
  // + 82 + 83 + 2 + 83 + 82 + 83 + 5 = 503 texts, so 700 messages stop at 8 nodes (506 texts), and
  // 194 AddMsg texts make up the rest.
  for (;;) {
    TDdfShape bigger = shape;
    bigger.Nodes += 8;
    if (bigger.Nodes > 1024 || DdfMessageCount(bigger) > Messages) break;
    shape = bigger;
  }
  // A target below node 0's own 86 texts still gets one node; ExtraMessages then stays 0, and the
  // count exceeds the target.
  if (shape.Nodes == 0) shape.Nodes = 1;
  // The other tables grow with the node count but stay within the model's limits; for example, 8
  // nodes give 12 variables, 1 skill check, 2 timed events and 1 procedure.
  shape.Variables = std::min(2000, 8 + shape.Nodes / 2);
  shape.SkillChecks = std::min(1000, std::max(1, shape.Nodes / 8));
  shape.TimedEvents = std::min(200, 2 + shape.Nodes / 64);
  shape.CustomProcs = std::min(200, std::max(1, shape.Nodes / 16));
  // This is computed only after the node count and the other tables are fixed.
  shape.ExtraMessages = std::max(0, Messages - DdfMessageCount(shape));
  return shape;
}

std::string GenerateDdf(const TDdfShape& Shape) {
  std::string out;
  // About 96 bytes per message are reserved, so the appends rarely reallocate.
  out.reserve(static_cast<size_t>(DdfMessageCount(Shape)) * 96);
  AppendHeader(out, Shape);
  AppendStartNodes(out, Shape);
  out += "/* Variables */";
  out += kCrLf;
  AppendVariables(out, Shape);
  AppendTimedEvents(out, Shape);
  out += "dialogue:";
  out += kCrLf;
  out += "begin";
  out += kCrLf;
  int32_t procs = 0;
  for (int32_t i = 0; i < Shape.Nodes; ++i) AppendNode(out, Shape, i, procs);
  out += "end";
  out += kCrLf;
  if (Shape.ExtraMessages > 0) {
    out += "Messages {";
    out += kCrLf;
    // AddMsg numbers begin where a node numbered Nodes would begin, past every node's block.
    const int64_t first = 200 + static_cast<int64_t>(Shape.Nodes) * 100;
    for (int32_t m = 0; m < Shape.ExtraMessages; ++m) {
      // Node -1 keeps these texts apart from every node's texts.
      out += "  AddMsg " + Num(first + m) + ", " + Quoted(Text(-1, m, 0)) + ";";
      out += kCrLf;
    }
    out += "}";
    out += kCrLf;
  }
  return out;
}

namespace {

const char* const kZorChecks[][2] = {
    {"CHECK_STAT", "strength"},        {"CHECK_SKILL", "speech"},
    {"CHECK_MONEY", "dude_caps"},      {"GLOBAL_VARIABLE", "GVAR_PLAYER_REPUTATION"},
    {"LOCAL_VARIABLE", "LVAR_v3"},     {"SCRIPT_VARIABLE", "v1"},
    {"PLAYER_HAS_ITEM", "PID_ROPE"},
};
constexpr int32_t kZorCheckCount = sizeof kZorChecks / sizeof kZorChecks[0];

std::string ZorNodeName(int32_t i) { return "Node" + Num(1000 + i); }

// A distinct player or NPC text; some carry a variable, the player's name or a second text.
// A text of a node; a float text (floats) is shown as it stands and joins no variable: a
// "${v1}" would stand in its message as written, and a "}" is no message text of the game's.
std::string ZorText(int32_t node, int32_t option, bool floats = false) {
  std::string text = "Z" + Num(node) + "." + Num(option) + ": ";
  // The double modulo keeps the index in range for the negative node numbers of float texts: node
  // -1 with option 0 gives (-3 % 8 + 8) % 8, which is 5.
  text += kPhrases[((node * 3 + option) % kPhraseCount + kPhraseCount) % kPhraseCount];
  switch ((node + option) % 6) {
    case 1: text += ", <PC>"; break;
    case 2: if (!floats) text = "${v1} " + text; break;
    case 3: text += "|and then " + Num(option); break;
    default: break;
  }
  return text;
}

std::string ZorCondition(int32_t node, int32_t option, int32_t count) {
  std::string text;
  static const char* const kOps[] = {"==", "!=", "<", ">", ">=", "<="};
  for (int32_t c = 0; c < count; ++c) {
    const auto& check = kZorChecks[(node + option + c) % kZorCheckCount];
    if (c) text += ", ";
    text += std::string(check[0]) + " " + check[1];
    // Conditions take successive table entries, and each takes a comparison against c + option % 9
    // unless (option + c) % 4 is 3. For example, node 2, option 0 starts with "CHECK_MONEY
    // dude_caps < 0 LINK_NEXT OR".
    if ((option + c) % 4 != 3) text += std::string(" ") + kOps[(node + c) % 6] + " " + Num(c + option % 9);
    if (c + 1 < count) text += (node + c) % 2 ? " LINK_NEXT AND" : " LINK_NEXT OR";
  }
  return text;
}

void AppendZorNode(std::string& out, const TZorShape& shape, int32_t i) {
  out += "NODE \"" + ZorNodeName(i) + "\" NOTES \"" + (i % 4 == 0 ? "notes of " + Num(i) : "") + "\"";
  out += kCrLf;
  // Every eighth node, starting with node 0, defines a skill check whose failure leads back to the
  // node itself.
  const bool check = i % 8 == 0;
  if (check) {
    out += "  DEFINE_SKILL_CHECK Check" + Num(i) + " { SKILL_NUM = " + Num(1 + i % 18) +
           "; DIFFICULTY_MODIFIER = " + Num(i % 7 * 5 - 15) + "; ONSUCCESS => " +
           ZorNodeName((i + 1) % shape.Nodes) + "; ONFAILURE => " + ZorNodeName(i) + "; }";
    out += kCrLf;
  }
  if (i % 5 == 0) {
    out += "  INSERT_CUSTOM_CODE { \"set_local_var(LVAR_Herebefore, " + Num(i) +
           ");\", \"display_msg(\\\"node " + Num(i) + "\\\");\" }";
    out += kCrLf;
  }
  out += "{";
  out += kCrLf;
  out += "  NPCTEXT \"" + ZorText(i, 0) + "\"";
  out += kCrLf;
  if (i % 2 == 0) {
    out += "  NPCFEMALETEXT \"" + ZorText(i, 99) + "\"";
    out += kCrLf;
  }
  out += "  OPTIONS {";
  out += kCrLf;
  static const char* const kReactions[] = {"REACTION_NEUTRAL", "REACTION_GOOD", "REACTION_BAD"};
  for (int32_t o = 0; o < shape.OptionsPerNode; ++o) {
    // An option links to a later node by default, wrapping at Nodes. The first option of a check
    // node links to the check, the second option of nodes below CustomProcs links to Proc i, and
    // any other last option ends in combat or done.
    std::string link = ZorNodeName((i + o + 1) % shape.Nodes);
    std::string flags;
    if (o == 0 && check) {
      flags = " LINKFLAGS SKILL_CHECK";
      link = "Check" + Num(i);
    } else if (o == 1 && i < shape.CustomProcs) {
      flags = " LINKFLAGS CUSTOM_PROC";
      link = "Proc" + Num(i);
    } else if (o == shape.OptionsPerNode - 1) {
      link = i % 3 == 0 ? "combat" : "done";
    }
    out += "    INT = " + Num(o % 10) + flags + " REACTION = " + kReactions[o % 3];
    // Options 4, 9, 14 and 19 carry a gender: odd options get female and even options get male.
    if (o % 5 == 4) out += o % 2 ? " GENDER = FEMALE" : " GENDER = MALE";
    out += kCrLf;
    out += "    PLAYERTEXT \"" + ZorText(i, o + 1) + "\" LINKTO \"" + link + "\"";
    out += kCrLf;
    if (shape.ConditionEvery > 0 && o % shape.ConditionEvery == 0) {
      // Each such option gets one to three conditions, by (i + o) % 3.
      out += "    CONDITIONS { " + ZorCondition(i, o, 1 + (i + o) % 3) + " }";
      out += kCrLf;
    }
    out += "    NOTES \"" + std::string(o % 7 == 3 ? "option note" : "") + "\"";
    out += kCrLf;
  }
  out += "  }";
  out += kCrLf;
  out += "}";
  out += kCrLf;
}

}  // namespace

TZorShape ZorShapeForNodes(int32_t Nodes) {
  TZorShape shape;
  // Nodes are clamped to the range 1 to 513; for example, 40 nodes give 28 variables, 7 float
  // nodes, 3 timed events, 7 procedures and 3 start conditions.
  shape.Nodes = std::max(1, std::min(513, Nodes));
  shape.Variables = std::min(1000, 8 + shape.Nodes / 2);
  shape.FloatNodes = std::min(512, 2 + shape.Nodes / 8);
  shape.TimedEvents = std::min(128, 2 + shape.Nodes / 32);
  shape.CustomProcs = std::min(400, 2 + shape.Nodes / 8);
  shape.StartConditions = std::min(20, 3 + shape.Nodes / 64);
  return shape;
}

std::string GenerateZor(const TZorShape& Shape) {
  std::string out;
  out.reserve(static_cast<size_t>(Shape.Nodes) * Shape.OptionsPerNode * 160 + 4096);
  out += "# Generated dialogue: " + Num(Shape.Nodes) + " nodes";
  out += kCrLf;
  out += "VARS {";
  out += kCrLf;
  for (int32_t v = 0; v < Shape.Variables; ++v) {
    static const char* const kKinds[] = {"", "IMPORT ", "EXPORT ", "LOCAL "};
    out += "  " + std::string(kKinds[v % 4]) + "VAR v" + Num(v);
    if (v % 3 == 0) out += " NOTES \"variable " + Num(v) + "\"";
    // An imported variable is another script's: it takes no value here.
    switch (v % 4) {
      case 0: out += " = " + Num(v); break;
      // v2, v10, … get strings and v6, v14, … get decimals, while v0, v4, … get integers; imports
      // and locals stay without a value.
      case 2: out += v % 8 == 2 ? " = \"text " + Num(v) + "\"" : " = " + Num(v) + ".5"; break;
      default: break;
    }
    out += ";";
    out += kCrLf;
  }
  out += "}";
  out += kCrLf;
  out += "NPCNAME \"Bench Trader\" LOCATION \"Bench town\" DESCRIPTION \"A trader who talks a lot\"";
  out += kCrLf;
  out += "UNKNOWN_DESC \"You see a trader.\" KNOWN_DESC \"You see the bench trader.\" "
         "DETAILED_DESC \"The trader counts his caps twice.\"";
  out += kCrLf;
  for (int32_t i = 0; i < Shape.Nodes; ++i) AppendZorNode(out, Shape, i);
  for (int32_t p = 0; p < Shape.CustomProcs; ++p) {
    // Procedure p is tied to node p % Nodes; procedures below Nodes are also the link targets of
    // the second options.
    out += "CUSTOM_PROC Proc" + Num(p) + " ASSOCIATE_NODE " + Num(p % Shape.Nodes) +
           " { \"give_exp_points(" + Num(p * 10) + ");\", \"set_local_var(LVAR_Herebefore, 2);\" }";
    out += kCrLf;
  }
  for (int32_t f = 0; f < Shape.FloatNodes; ++f) {
    out += "FLOATNODE \"Float" + Num(f) + "\" NOTES \"\" {";
    // Float texts use node -1 − f so they never match a dialogue node's texts, and floats = true
    // leaves out the variable prefix.
    for (int32_t t = 0; t < 5; ++t) out += (t ? ", \"" : " \"") + ZorText(-1 - f, t, true) + "\"";
    out += " }";
    out += kCrLf;
  }
  if (Shape.TimedEvents > 0) {
    out += "DEFAULT_EVENT = 0";
    out += kCrLf;
    for (int32_t e = 0; e < Shape.TimedEvents; ++e) {
      out += "TIMEEVENT FIXED_PARAM_NAME = \"EVENT_" + Num(e) + "\", ENUM = " + Num(e + 1);
      // Odd events get a random interval from 5 to 10 + e, and even events get a fixed interval of
      // 30 + e.
      out += e % 2 ? " ISRANDOMINTERVAL = TRUE INTERVALMIN = 5 INTERVALMAX = " + Num(10 + e)
                   : " ISRANDOMINTERVAL = FALSE INTERVAL = " + Num(30 + e);
      out += " CODE = { \"floater(" + Num(300 + e) + ");\" }";
      out += kCrLf;
    }
  }
  if (Shape.StartConditions > 0) {
    // The default is the last start condition.
    out += "START_CONDITIONS DEFAULT_CONDITION " + Num(Shape.StartConditions - 1) + " {";
    out += kCrLf;
    for (int32_t c = 0; c < Shape.StartConditions; ++c) {
      // Condition c targets node c % Nodes and holds two SSL items, the first testing local
      // variable c against 0.
      out += std::string(c ? "," : " ") + " COND TARGET_NODE \"" + ZorNodeName(c % Shape.Nodes) +
             "\" { SSL \"local_var(" + Num(c) + ") == 0\" VAR_PARAM \"LVAR_" + Num(c) +
             "\" EVAL 1 VALUE_TO_CHECK \"0\" INI_INDEX 2 LINK 1, SSL \"dude_is_male\" VAR_PARAM "
             "\"\" EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK 0 }";
      out += kCrLf;
    }
    out += "};";
    out += kCrLf;
  }
  return out;
}

}  // namespace bench
