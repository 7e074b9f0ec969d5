#pragma once
// Generators of large, valid inputs: DDF texts and ZOR dialogues of a chosen size, with every
// kind of section the formats know (nodes with options and conditions, random-float nodes,
// female texts, notes, variables, skill checks, custom code, timed events, start entries), so
// that a compile of them runs through every step of the writer. The same parameters always give
// the same bytes.
#include <cstdint>
#include <string>

namespace bench {

// The shape of a generated DDF text. Counts stay within the capacities of the DDF model (nodes
// 1025, options 21 per node, messages 65535, variables 2001, procedures 201, timed events 201,
// skill checks 1001, start entries 21).
struct TDdfShape {
  int32_t Nodes = 64;             // dialogue nodes; every eighth is a random-float node
  int32_t OptionsPerNode = 20;    // player options of every other node
  int32_t PartsPerOption = 4;     // string items of an option text, joined by "+" and a variable
  int32_t ConditionEvery = 3;     // every n-th option has a condition; 0: none
  int32_t Variables = 32;         // script variables of all kinds
  int32_t ExtraMessages = 128;    // ADDMSG texts, so the message count can be met exactly
  int32_t SkillChecks = 8;        // skill checks, spread over the nodes
  int32_t TimedEvents = 4;        // timed events, the first the default one
  int32_t CustomProcs = 4;        // added procedures
  std::string MsgOutputName = "bench.msg";
  std::string ScrOutputName = "bench.ssl";
  std::string ScriptTemplate = "bench.tpl";  // the shipped template holds every placeholder
};

// The shape whose text holds Messages distinct message texts (at most 65535), built of nodes
// of the default shape and ADDMSG texts for the rest.
TDdfShape DdfShapeForMessages(int32_t Messages);

// The number of distinct message texts a text of this shape holds.
int32_t DdfMessageCount(const TDdfShape& Shape);

// The DDF text of the shape, with CR LF line ends.
std::string GenerateDdf(const TDdfShape& Shape);

// The shape of a generated ZOR dialogue. Counts stay within the dialogue model's tables (nodes
// 513, skill checks 21 per node, variables 1001, float nodes 513, custom procedures 401, timed
// events 129, start conditions 513, conditions 65 per option).
struct TZorShape {
  int32_t Nodes = 32;           // dialogue nodes; every eighth has a skill check
  int32_t OptionsPerNode = 20;  // player options of every node
  int32_t ConditionEvery = 3;   // every n-th option has one to three conditions; 0: none
  int32_t Variables = 16;       // dialogue variables of all kinds
  int32_t FloatNodes = 4;       // random float nodes with five texts each
  int32_t TimedEvents = 4;
  int32_t CustomProcs = 4;
  int32_t StartConditions = 3;  // start conditions, the last of them the default one
};

// The shape with Nodes nodes and the other tables grown with it.
TZorShape ZorShapeForNodes(int32_t Nodes);

// The ZOR dialogue text of the shape, with CR LF line ends.
std::string GenerateZor(const TZorShape& Shape);

}  // namespace bench
