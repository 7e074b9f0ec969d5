#!/usr/bin/env python3
"""Checks zormake's scripts and message files against the game's real script tool chain.

Generates many small dialogues (mostly .zor files, a few DDF texts) of every kind the formats
allow: odd names (Latin-1 letters, header macro names, function-like macro names, script words,
names starting with digits), empty and equal texts, look-at and description texts, conditions
on local, global and script variables, ${name} in texts, start conditions and their targets,
skill checks, timed events, custom procedures, float nodes, float variables and compared values.
Each is compiled with the given zormake; each that zormake passes with exit 0 is then
preprocessed (GNU cpp) and compiled with the community script compiler (sslc, run under
qemu-i386) with the game's maintained headers, and its message file is read as the game's
loader reads it; every message number that the script uses must be in it.

It lists every dialogue that zormake passed but the chain or the loader rejects, with the reason,
and every dialogue that zormake refused, with its message, so one can judge the refusal.

The chain is a peer outside the project (built as the notes on the real compiler say, e.g. in
/tmp/realchain): without it this script prints a message and exits 0 (skipped). It is not part
of the tests, and nothing here is needed to build or test the project.

    python3 bench/realcheck.py --zormake build/compiler/zormake [--chain /tmp/realchain]
        [--count 1500] [--seed 1] [--keep DIR] [--jobs 4] [--headers-path] [--verbose]

The run is deterministic: case N of a seed is always the same dialogue, whatever the count.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

CRLF = "\r\n"
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# ---------------------------------------------------------------------------------------------
# Name and text pools

PLAIN_NAMES = ["Greeting", "Talk", "Shop", "Leave", "Farewell", "AskWater", "Node7", "Trade",
               "Quest_Info", "Rumours", "Bye", "Second"]
LATIN1_NAMES = ["Farewell\u00e5", "\u00c4rger", "H\u00f6hle", "G\u00e5va", "\u00d6l", "\u00e4pple",
                "V\u00e4g_ut", "Leave\u00e5", "Fr\u00e5ga", "M\u00f6te"]
# Object-like macros of the maintained headers (the preprocessor replaces them, case matters).
HEADER_MACROS = ["BARTER", "dude_iq", "PID_STIMPAK", "self_tile", "dude_luck", "self_stand",
                 "FAIL_STEP_ACTION", "STAT_st", "SKILL_SPEECH", "GVAR_PLAYER_REPUTATION",
                 "dude_caps", "self_elevation", "PID_ROPE", "PID_BOTTLE_CAPS", "dude_is_male", "STAT_lu",
                 "SKILL_BARTER", "MAP_ARROYO_VILLAGE"]
# Function-like macros: a bare name is not expanded.
FUNC_MACROS = ["Reply", "NOption", "mstr", "floater", "GOption", "NMessage", "BMessage",
               "display_mstr", "floater_rand", "BOption"]
SCRIPT_WORDS = ["begin", "End", "Call", "variable", "procedure", "If", "then", "while", "import",
                "export", "return", "switch", "case", "default", "true", "false", "for", "div"]
BUILTINS = ["random", "display_msg", "dude_obj", "self_obj", "game_ticks", "message_str",
            "float_msg", "fixed_param", "local_var", "start_gdialog"]
TEMPLATE_NAMES = ["start", "talk_p_proc", "look_at_p_proc", "timed_event_p_proc", "Node998",
                  "Node999", "Herebefore", "Hostile", "NAME", "dude_name", "map_enter_p_proc",
                  "Node001", "SCRIPT_REALNAME"]
DIGIT_NAMES = ["3Dog", "1st", "2nd_Talk", "42", "7\u00e5r", "0"]
ODD_NODE_NAMES = ["Good bye", "Ask-Water", "Why?", "a.b", "x y z", "Trade!", "", " Lead",
                  "Quote\\\"d", "Tab\\tName"]
# Plain names for things other than nodes, so that no clash is made by chance.
PLAIN_OTHER = ["helper", "counter", "Gift", "moodvar", "extra_1", "Sale"]
NAME_CLASSES = {
    "plain": PLAIN_OTHER, "latin1": LATIN1_NAMES, "macro": HEADER_MACROS,
    "funcmacro": FUNC_MACROS, "keyword": SCRIPT_WORDS, "builtin": BUILTINS,
    "template": TEMPLATE_NAMES,
}

PHRASES = ["Welcome to the village, <PC>.", "The well is dry again.", "Bring me water.",
           "I have nothing more to say.", "The caravan left at dawn.", "Who are you?",
           "Sure.", "Goodbye.", "Tell me about the vault.", "What do you sell?",
           "V\u00e4lkommen, fr\u00e4mling.", "Der Weg zur H\u00f6hle ist lang.",
           "First line.|Second line.", "He said \\\"no\\\" twice.", "One\\nTwo",
           "Tab\\there", "50% off today", "Number #1", "Back\\\\slash"]
ODD_TEXTS = ["", "{curly}", "close } brace", "open { brace", "a {b} c", "%s %d", "\\n", "|",
             " ", "<PC>", "${", "$", "}{", "C:\\\\path\\\\file"]
SKILL_WORDS = ["small_guns", "big_guns", "energy_weapons", "unarmed_combat", "melee_combat",
               "throwing", "first_aid", "doctor", "sneak", "lockpick", "steal", "traps",
               "science", "repair", "speech", "barter", "gambling", "outdoorsman"]
STAT_WORDS = ["strength", "perception", "endurance", "charisma", "intelligence", "agility",
              "luck", "armor_class", "carry_amount", "healing_rate", "max_hp", "cur_hp",
              "cur_rad_lev", "cur_poison_lev"]
OPS = ["==", "!=", "<", ">", ">=", "<="]
REACTIONS = ["REACTION_NEUTRAL", "REACTION_GOOD", "REACTION_BAD"]
# Names that some generated dialogues use in conditions without declaring them anywhere: a
# script that fails on one of these is the dialogue's fault, not zormake's.
OWN_UNDECLARED = ["GVAR_MY_MOD_FLAG", "GVAR_\u00c5R", "undeclared_var", "never_declared",
                  "LVAR_never_declared", "PID_MY_MOD_ITEM", "LVAR_NoSuchLocal", "GVAR_NO_SUCH_THING",
                  "gvar_player_reputation", "PID_NO_SUCH_ITEM", "nothing_here", "NoSuchVar9",
                  "nosuchvar", "nosuch", "LVAR_visits", "LVAR_plainvar", "Visits", "told"]
# Names that the script meets at two levels: the preprocessor (exact case) and the compiler
# (case folded).
DDF_KEYWORD_NAMES = ["Player", "Code", "EndCase", "Interval", "Notes", "Variable", "Field",
                     "Known", "Female", "Goto"]
# Control bytes in message texts: the loader stores all but 0 and Ctrl-Z as they come.
CONTROL_TEXTS = ["Tab\there", "Tab\tand\ttab", "Bell\x07", "Esc\x1b[0m", "Del\x7f", "Ctrl-Z\x1a"]


def q(text):
    """A .zor / DDF string token; the text is already written with its escapes."""
    return '"' + text + '"'


# ---------------------------------------------------------------------------------------------
# The dialogue model of the generator

class Var:
    def __init__(self, name, kind="", value=None, notes=None):
        self.name, self.kind, self.value, self.notes = name, kind, value, notes


class Option:
    def __init__(self, text, link, intel=4, flags=None, reaction="REACTION_NEUTRAL",
                 gender=None, conditions=None, notes=""):
        self.text, self.link, self.intel, self.flags = text, link, intel, flags
        self.reaction, self.gender = reaction, gender
        self.conditions = conditions or []
        self.notes = notes


class Node:
    def __init__(self, name, text, female=None):
        self.name, self.text, self.female = name, text, female
        self.notes = ""
        self.wtg = None
        self.checks = []  # (name, skillnum, modifier, success, failure)
        self.code = []
        self.options = []


class Dialogue:
    def __init__(self):
        self.vars = []
        self.header = ["Test Npc", "Test town", "A test dialogue.", "You see a person.",
                       "You see the test person.", "The person looks tested."]
        self.header_first = False
        self.nodes = []
        self.procs = []   # (name, assoc, lines)
        self.floats = []  # (name, notes, texts)
        self.events = None  # (default, [(name, enum, random, a, b, lines)])
        self.starts = None  # (default, [(target, [(ssl, varparam, eval, value, ini, link)])])
        self.script = None  # lines of EXEC_SCRIPT_CODE


def render_zor(d):
    out = ["# Generated by bench/realcheck.py"]
    if d.vars:
        out.append("VARS {")
        for v in d.vars:
            line = "  " + (v.kind + " " if v.kind else "") + "VAR " + v.name
            if v.notes is not None:
                line += " NOTES " + q(v.notes)
            if v.value is not None:
                line += " = " + v.value
            out.append(line + ";")
        out.append("}")
    h = d.header
    header = ("NPCNAME %s LOCATION %s DESCRIPTION %s" % (q(h[0]), q(h[1]), q(h[2])),
              "UNKNOWN_DESC %s KNOWN_DESC %s DETAILED_DESC %s" % (q(h[3]), q(h[4]), q(h[5])))
    out.extend(header)
    for n in d.nodes:
        out.append("NODE %s NOTES %s" % (q(n.name), q(n.notes)))
        if n.wtg is not None:
            out.append("  IS_WTG = " + ("TRUE" if n.wtg else "FALSE"))
        for c in n.checks:
            out.append("  DEFINE_SKILL_CHECK %s { SKILL_NUM = %s; DIFFICULTY_MODIFIER = %s; "
                       "ONSUCCESS => %s; ONFAILURE => %s; }" % c)
        if n.code:
            out.append("  INSERT_CUSTOM_CODE { " + ", ".join(q(c) for c in n.code) + " }")
        out.append("{")
        out.append("  NPCTEXT " + q(n.text))
        if n.female is not None:
            out.append("  NPCFEMALETEXT " + q(n.female))
        out.append("  OPTIONS {")
        for o in n.options:
            line = "    INT = %d" % o.intel
            if o.flags:
                line += " LINKFLAGS " + o.flags
            line += " REACTION = " + o.reaction
            if o.gender:
                line += " GENDER = " + o.gender
            out.append(line)
            out.append("    PLAYERTEXT %s LINKTO %s" % (q(o.text), q(o.link)))
            if o.conditions:
                out.append("    CONDITIONS { " + ", ".join(o.conditions) + " }")
            out.append("    NOTES " + q(o.notes))
        out.append("  }")
        out.append("}")
    for name, assoc, lines in d.procs:
        out.append("CUSTOM_PROC %s ASSOCIATE_NODE %d { %s }"
                   % (name, assoc, ", ".join(q(x) for x in lines)))
    for name, notes, texts in d.floats:
        out.append("FLOATNODE %s NOTES %s { %s }" % (q(name), q(notes), ", ".join(q(t) for t in texts)))
    if d.events:
        default, events = d.events
        out.append("DEFAULT_EVENT = %d" % default)
        for name, enum, rnd, a, b, lines in events:
            iv = ("ISRANDOMINTERVAL = TRUE INTERVALMIN = %d INTERVALMAX = %d" % (a, b) if rnd
                  else "ISRANDOMINTERVAL = FALSE INTERVAL = %d" % a)
            out.append("TIMEEVENT FIXED_PARAM_NAME = %s, ENUM = %d %s CODE = { %s }"
                       % (q(name), enum, iv, ", ".join(q(x) for x in lines)))
    if d.starts:
        default, conds = d.starts
        out.append("START_CONDITIONS DEFAULT_CONDITION %d {" % default)
        parts = []
        for target, items in conds:
            its = ", ".join("SSL %s VAR_PARAM %s EVAL %d VALUE_TO_CHECK %s INI_INDEX %d LINK %d"
                            % (q(s), q(vp), ev, q(vc), ini, ln) for s, vp, ev, vc, ini, ln in items)
            parts.append("  COND TARGET_NODE %s { %s }" % (q(target), its))
        out.append(",\r\n".join(parts))
        out.append("};")
    if d.script:
        out.append("EXEC_SCRIPT_CODE { " + ", ".join(q(x) for x in d.script) + " };")
    return CRLF.join(out) + CRLF


# ---------------------------------------------------------------------------------------------
# The generator: a small sound dialogue, then a few features that each try one kind of thing.

class Gen:
    def __init__(self, rng):
        self.r = rng
        self.d = Dialogue()
        self.tags = []

    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    def tag(self, t):
        if t not in self.tags:
            self.tags.append(t)

    def text(self):
        return self.pick(PHRASES)

    def option_of(self, n):
        """An option of node n (one is added when it has none)."""
        if not n.options:
            n.options.append(Option("Bye.", "done"))
        return self.pick(n.options)

    def node_names(self):
        return [n.name for n in self.d.nodes]

    def target(self):
        """An option target: mostly a node, sometimes done or combat."""
        x = self.r.random()
        if x < 0.15:
            return "done"
        if x < 0.2:
            return "combat"
        return self.pick(self.node_names())

    def base(self):
        d = self.d
        count = self.r.randint(2, 4)
        names = self.r.sample(PLAIN_NAMES, count)
        for name in names:
            d.nodes.append(Node(name, self.text(), self.text() if self.chance(0.3) else None))
        for n in d.nodes:
            for _ in range(self.r.randint(1, 3)):
                n.options.append(Option(self.text(), self.target(), intel=self.pick([4, 4, 1, 6]),
                                        reaction=self.pick(REACTIONS)))
            n.options.append(Option("Bye.", "done"))
        if self.chance(0.5):
            d.vars.append(Var("visits", "", "0"))
        if self.chance(0.3):
            d.vars.append(Var("told", "LOCAL", "0"))

    # -- names ------------------------------------------------------------------------------

    def used_names(self):
        d = self.d
        names = [n.name for n in d.nodes] + [v.name for v in d.vars] + [p[0] for p in d.procs]
        names += [f[0] for f in d.floats] + [c[0] for n in d.nodes for c in n.checks]
        if d.events:
            names += [e[0] for e in d.events[1]]
        return {x.lower() for x in names}

    def fresh(self, name):
        """The name, with a number added when something of the dialogue has it already."""
        used = self.used_names()
        if name.lower() not in used:
            return name
        k = 2
        while ("%s%d" % (name, k)).lower() in used:
            k += 1
        return "%s%d" % (name, k)

    # Classes of odd names, and how often each is tried: most dialogues should still pass
    # zormake, so that what they test reaches the real compiler.
    ODD_WEIGHTS = {"plain": 30, "latin1": 20, "macro": 20, "funcmacro": 10, "keyword": 5,
                   "builtin": 5, "template": 5, "digit": 5, "odd": 5}

    def odd_name(self, identifier=True):
        classes = [c for c in self.ODD_WEIGHTS if not identifier or c not in ("digit", "odd")]
        cls = self.r.choices(classes, [self.ODD_WEIGHTS[c] for c in classes])[0]
        if cls == "digit":
            return "digit", self.fresh(self.pick(DIGIT_NAMES))
        if cls == "odd":
            return "odd", self.fresh(self.pick(ODD_NODE_NAMES))
        return cls, self.fresh(self.pick(NAME_CLASSES[cls]))

    def f_node_name(self):
        cls, name = self.odd_name(identifier=False)
        n = self.pick(self.d.nodes)
        # A skill check's targets are identifiers in the file.
        self.rename_node(n, name, name if re.match(r"^[A-Za-z\u00c0-\u00ff]\w*$", name) else "done")
        self.tag("node-name:%s(%s)" % (cls, name))

    def f_var_name(self):
        cls, name = self.odd_name()
        kind = self.pick(["", "LOCAL", "IMPORT", "EXPORT"])
        value = None if kind == "IMPORT" else self.pick([None, "0", "5", '"txt"', "1.5"])
        self.d.vars.append(Var(name, kind, value))
        self.tag("var-name:%s/%s(%s)" % (cls, kind or "VAR", name))
        # Use it: in a condition, in a text, or in a timed event's code.
        n = self.pick(self.d.nodes)
        o = self.option_of(n)
        how = self.pick(["cond", "text", "none"])
        if how == "cond":
            if kind == "LOCAL":
                field = self.pick([name, "LVAR_" + name])
                o.conditions.append("LOCAL_VARIABLE %s == 1" % field)
            else:
                o.conditions.append("SCRIPT_VARIABLE %s == 1" % name)
            self.tag("used-in-condition")
        elif how == "text":
            n.text = "${%s} %s" % (name, n.text)
            self.tag("used-in-text")

    def f_clash(self):
        """Two things whose names differ only in case, or are equal."""
        n = self.pick(self.d.nodes)
        what = self.pick(["var", "proc", "check", "float", "event"])
        other = self.pick([n.name.lower(), n.name.upper(), n.name])
        if what == "var":
            self.d.vars.append(Var(other, self.pick(["", "LOCAL"]), "0"))
        elif what == "proc":
            self.d.procs.append((other, 0, ["give_exp_points(5);"]))
            o = self.option_of(self.pick(self.d.nodes))
            o.flags, o.link = "CUSTOM_PROC", other
        elif what == "check":
            m = self.pick(self.d.nodes)
            m.checks.append((other, "15", "0", self.pick(self.node_names()), "done"))
            o = self.option_of(m)
            o.flags, o.link = "SKILL_CHECK", other
        elif what == "float":
            self.d.floats.append((other, "", ["Hm."]))
        else:
            self.d.events = (1, [(other, 1, False, 10, 0, ["display_msg(\\\"tick\\\");"])])
        self.tag("clash:%s(%s~%s)" % (what, n.name, other))

    def f_npc_name(self):
        name = self.pick(["3 Dog", "\u00c5sa", "Old Joe", "Mr. Handy", "A-1", "dude", "NAME",
                          "Joe  Two", "\u00d6stra Vakt", "x", "_"])
        self.d.header[0] = name
        self.tag("npc-name(%s)" % name)

    # -- texts -------------------------------------------------------------------------------

    def f_texts(self):
        d = self.d
        what = self.pick(["empty-node", "empty-option", "equal", "odd", "long", "female"])
        n = self.pick(d.nodes)
        if what == "empty-node":
            n.text = ""
        elif what == "empty-option":
            self.option_of(n).text = ""
        elif what == "equal":
            t = self.text()
            n.text = t
            for o in n.options:
                o.text = t
            self.pick(d.nodes).text = t
        elif what == "odd":
            t = self.pick(ODD_TEXTS)
            if self.chance(0.5):
                n.text = t
            else:
                self.option_of(n).text = t
            what += "(%s)" % t
        elif what == "long":
            size = self.pick([1000, 1022, 1023, 1024, 1030, 2100])
            n.text = ("x" * (size - 5)) + "done."
            what += "(%d)" % size
        else:
            n.female = self.pick(["", n.text, self.text()])
        self.tag("text:" + what)

    def f_desc(self):
        h = self.d.header
        what = self.pick(["unknown=known", "all-equal", "empty-detailed", "empty-all",
                          "empty-unknown", "desc=msg", "odd"])
        if what == "unknown=known":
            h[4] = h[3]
        elif what == "all-equal":
            h[4] = h[5] = h[3]
        elif what == "empty-detailed":
            h[5] = ""
        elif what == "empty-all":
            h[3] = h[4] = h[5] = ""
        elif what == "empty-unknown":
            h[3] = ""
        elif what == "desc=msg":
            h[3] = self.d.nodes[0].text
            h[5] = self.option_of(self.d.nodes[0]).text
        else:
            h[self.r.randint(3, 5)] = self.pick(ODD_TEXTS)
        self.tag("look-at:" + what)

    def f_dollar(self):
        n = self.pick(self.d.nodes)
        what = self.pick(["var", "local", "import", "missing", "macro", "builtin", "latin1",
                          "float", "string"])
        if what == "var":
            self.d.vars.append(Var("mood", "", "3"))
            name = "mood"
        elif what == "local":
            self.d.vars.append(Var("count", "LOCAL", "2"))
            name = "count"
        elif what == "import":
            self.d.vars.append(Var("gate", "IMPORT"))
            name = "gate"
        elif what == "missing":
            name = "nosuchvar"
        elif what == "macro":
            name = self.pick(["dude_name", "dude_iq", "BARTER"])
        elif what == "builtin":
            name = self.pick(["game_ticks", "dude_obj"])
        elif what == "latin1":
            name = self.pick(LATIN1_NAMES)
            self.d.vars.append(Var(name, self.pick(["", "LOCAL"]), '"hej"'))
        elif what == "float":
            self.d.vars.append(Var("ratio", "", "0.5"))
            name = "ratio"
        else:
            self.d.vars.append(Var("greet", "", '"Halt!"'))
            name = "greet"
        where = self.pick(["npc", "option", "female", "float"])
        if where == "npc":
            n.text = "${%s} %s" % (name, n.text)
        elif where == "option":
            o = self.option_of(n)
            o.text = "%s ${%s}" % (o.text, name)
        elif where == "female":
            n.female = "${%s}, lady." % name
        else:
            self.d.floats.append(("Mutter", "", ["${%s}!" % name, "Hm."]))
        self.tag("dollar:%s@%s(%s)" % (what, where, name))

    # -- conditions ------------------------------------------------------------------------

    def condition(self):
        kind = self.pick(["stat", "skill", "money", "global", "local", "script", "item",
                          "unknown", "nocmp"])
        op = self.pick(OPS)
        value = self.pick(["5", "0", "-3", "+5", "1", "100", "2147483647", "2147483648", '"abc"',
                           "-0", "+0"])
        if kind == "stat":
            cond = "CHECK_STAT %s %s %s" % (self.pick(STAT_WORDS + ["stamina"]), op, value)
        elif kind == "skill":
            cond = "CHECK_SKILL %s %s %s" % (self.pick(SKILL_WORDS + ["hacking"]), op, value)
        elif kind == "money":
            cond = "CHECK_MONEY dude_caps %s %s" % (op, value)
        elif kind == "global":
            g = self.pick(["GVAR_PLAYER_REPUTATION", "GVAR_ENEMY_SMILEY", "GVAR_MY_MOD_FLAG",
                           "GVAR_\u00c5R"])
            cond = "GLOBAL_VARIABLE %s %s %s" % (g, op, value)
            if g == "GVAR_MY_MOD_FLAG" or "\u00c5" in g:
                self.tag("cond:undeclared-global(%s)" % g)
        elif kind == "local":
            locals_ = [v.name for v in self.d.vars if v.kind == "LOCAL"]
            if not locals_ or self.chance(0.2):
                name = self.pick(["told", "never_declared"] + LATIN1_NAMES[:2])
                if name != "never_declared" and not any(v.name == name for v in self.d.vars):
                    self.d.vars.append(Var(name, "LOCAL", "0"))
            else:
                name = self.pick(locals_)
            field = self.pick([name, "LVAR_" + name])
            cond = "LOCAL_VARIABLE %s %s %s" % (field, op, value)
            if name == "never_declared":
                self.tag("cond:undeclared-local")
        elif kind == "script":
            names = [v.name for v in self.d.vars if v.kind != "LOCAL"]
            if not names or self.chance(0.2):
                name = self.pick(["visits", "undeclared_var"])
                if name == "visits" and not any(v.name == "visits" for v in self.d.vars):
                    self.d.vars.append(Var("visits", "", "0"))
                if name == "undeclared_var":
                    self.tag("cond:undeclared-script-var")
            else:
                name = self.pick(names)
            cond = "SCRIPT_VARIABLE %s %s %s" % (name, op, value)
        elif kind == "item":
            cond = "PLAYER_HAS_ITEM %s %s %s" % (self.pick(["PID_STIMPAK", "PID_ROPE",
                                                            "PID_MY_MOD_ITEM"]), op, value)
        elif kind == "unknown":
            cond = "CHECK_WEATHER sunny %s %s" % (op, value)
        else:
            cond = "CHECK_STAT luck"
        return kind, value, cond

    def f_conditions(self):
        n = self.pick(self.d.nodes)
        o = self.option_of(n)
        count = self.r.randint(1, 3)
        conds = []
        for i in range(count):
            kind, value, cond = self.condition()
            if i + 1 < count:
                cond += " LINK_NEXT " + self.pick(["AND", "OR", "AND", "NONE"])
            conds.append(cond)
            self.tag("cond:%s" % kind)
            if value.startswith("+"):
                self.tag("cond:plus-value")
            if value in ("2147483648",):
                self.tag("cond:int-overflow")
        o.conditions.extend(conds)

    # -- variables ------------------------------------------------------------------------

    def f_float_var(self):
        value = self.pick(["1.5", "0.0000001", "123456789012345678.0", "0.1", "3.14159265358979",
                           "100000000000.0", "-2.5", "0.000000000000000000000000000000000000000001",
                           "340282350000000000000000000000000000000000.0", "1.0F", "0.5"])
        self.d.vars.append(Var("ratio", self.pick(["", "EXPORT", "LOCAL"]), value))
        self.tag("float-var(%s)" % value)

    def f_var_values(self):
        value = self.pick(['""', '"a\\"b"', '"{x}"', "-7", "+7", "2147483647", "-2147483648",
                           "2147483648", '"\u00e5\u00e4\u00f6"', '"line\\nbreak"'])
        kind = self.pick(["", "EXPORT", "LOCAL", "IMPORT"])
        self.d.vars.append(Var("val", kind, value, notes=self.pick([None, "", "a note", "x}y"])))
        self.tag("var-value:%s(%s)" % (kind or "VAR", value))

    # -- start conditions ---------------------------------------------------------------

    def f_start(self):
        names = self.node_names()
        targets = []
        for _ in range(self.r.randint(1, 3)):
            x = self.pick(["node", "node", "done", "combat", "missing", "float", "empty",
                           "case"])
            if x == "node":
                t = self.pick(names)
            elif x == "done":
                t = "done"
            elif x == "combat":
                t = "combat"
            elif x == "missing":
                t = "NoSuchNode"
            elif x == "float":
                t = self.fresh("Mumble")
                self.d.floats.append((t, "", ["Hmm.", "Well."]))
            elif x == "empty":
                t = ""
            else:
                t = self.pick(names).upper()
            targets.append(t)
            self.tag("start:%s(%s)" % (x, t))
        conds = []
        for t in targets:
            items = []
            for k in range(self.r.randint(1, 2)):
                ssl = self.pick(["local_var(LVAR_Herebefore) == 0", "dude_is_male",
                                 "global_var(GVAR_PLAYER_REPUTATION) > 5",
                                 "local_var(LVAR_Hostile) != 0", "visits > 2"])
                if self.chance(0.1):
                    ssl = self.pick(["1", "", "(dude_iq > 3)"])
                    self.tag("start:ssl(%s)" % ssl)
                if ssl == "visits > 2" and not any(v.name == "visits" for v in self.d.vars):
                    self.d.vars.append(Var("visits", "", "0"))
                link = self.pick([0, 1, 2]) if k == 0 else 0
                if self.chance(0.05):
                    link = self.pick([3, -1])
                    self.tag("start:link%d" % link)
                items.append((ssl, self.pick(["", "LVAR_Herebefore"]), self.r.randint(0, 6),
                              self.pick(["", "0", "1"]), self.r.randint(0, 5), link))
            conds.append((t, items))
        default = self.pick([-1, 0, len(conds) - 1, len(conds), 7])
        if default >= len(conds) or default < -1:
            self.tag("start:default-out-of-range(%d)" % default)
        self.d.starts = (default, conds)

    # -- skill checks -------------------------------------------------------------------

    def f_skill(self):
        n = self.pick(self.d.nodes)
        cls, name = ("plain", self.fresh("CheckTalk")) if self.chance(0.6) else self.odd_name()

        def tgt():
            x = self.pick(["node", "node", "done", "combat", "missing"])
            return x, {"node": self.pick(self.node_names()), "done": "done", "combat": "combat",
                       "missing": "Nowhere"}[x]
        sk, s = tgt()
        fk, f = tgt()
        num = self.pick(["1", "14", "15", "18", "7"] + (["0", "19", "-1"] if self.chance(0.15) else []))
        mod = self.pick(["0", "-10", "+10", "25", "-100"])
        # The targets are identifiers in .zor: a node name that is no identifier cannot be one.
        if not re.match(r"^[A-Za-z\u00c0-\u00ff]\w*$", s):
            sk, s = "node", self.d.nodes[0].name if re.match(r"^[A-Za-z]\w*$", self.d.nodes[0].name) else "done"
        if not re.match(r"^[A-Za-z\u00c0-\u00ff]\w*$", f):
            fk, f = "done", "done"
        n.checks.append((name, num, mod, s, f))
        o = self.option_of(n)
        if self.chance(0.9):
            o.flags, o.link = "SKILL_CHECK", name
        self.tag("skill:%s(%s) num=%s ok=%s(%s) fail=%s(%s)" % (cls, name, num, sk, s, fk, f))

    # -- timed events ---------------------------------------------------------------------

    def f_events(self):
        events = []
        for i in range(self.r.randint(1, 3)):
            if self.chance(0.6):
                cls, name = "plain", self.fresh(self.pick(["EVENT_WHISTLE", "tick", "Wake", "EVENT_2"]))
            else:
                cls, name = self.odd_name(identifier=False)
            if any(e[0] == name for e in events):
                name += str(i)
            rnd = self.chance(0.5)
            a = self.pick([10, 0, 60, 1])
            b = self.pick([30, 5, 60, a])
            lines = [self.pick(["display_msg(\\\"tick\\\");", "set_local_var(LVAR_Herebefore, 1);",
                                "give_exp_points(1);"])]
            if self.chance(0.3):
                lines.append("flush_add_timer_event_sec(self_obj, 30, %s);" % name)
                self.tag("event:code-names-event")
            events.append((name, self.pick([1, 2, 3, i + 1, 0, -1]), rnd, a, b, lines))
            self.tag("event:%s(%s)%s" % (cls, name, " random %d-%d" % (a, b) if rnd else ""))
        # The default event is an index into the events.
        default = self.r.randrange(len(events)) if self.chance(0.8) else self.pick([len(events), 99])
        if default >= len(events):
            self.tag("event:default-matches-none(%d)" % default)
        self.d.events = (default, events)

    # -- custom procedures -------------------------------------------------------------

    def f_proc(self):
        cls, name = ("plain", self.fresh("PayBribe")) if self.chance(0.5) else self.odd_name()
        assoc = self.pick([0, 0, len(self.d.nodes) - 1, len(self.d.nodes), 9, -1])
        lines = [self.pick(["give_exp_points(10);", "item_caps_adjust(dude_obj, -5);",
                            "display_msg(\\\"paid\\\");"])]
        if self.chance(0.4):
            lines.append("call %s;" % self.pick(self.node_names()))
            self.tag("proc:calls-node")
        self.d.procs.append((name, assoc, lines))
        call = self.chance(0.85)
        if call:
            o = self.option_of(self.pick(self.d.nodes))
            o.flags, o.link = "CUSTOM_PROC", self.pick([name, name, "NoSuchProc"])
            if o.link == "NoSuchProc":
                self.tag("proc:call-missing")
        match = 0 <= assoc < len(self.d.nodes)
        self.tag("proc:%s(%s) assoc=%d%s%s" % (cls, name, assoc, "" if match else " (no node)",
                                                 " called" if call else ""))

    # -- float nodes ------------------------------------------------------------------

    def f_float(self):
        cls, name = (("plain", self.fresh("Grumbles")) if self.chance(0.5)
                     else self.odd_name(identifier=False))
        what = self.pick(["normal", "empty", "repeat-node", "repeat-self", "one", "odd"])
        if what == "normal":
            texts = ["Hm.", "Another day.", "My feet hurt."]
        elif what == "empty":
            texts = []
        elif what == "repeat-node":
            texts = [self.d.nodes[0].text]
        elif what == "repeat-self":
            texts = ["Again.", "Again."]
        elif what == "one":
            texts = ["Only one."]
        else:
            texts = [self.pick(ODD_TEXTS), "Fine."]
        self.d.floats.append((name, self.pick(["", "notes", "a } b"]), texts))
        if self.chance(0.5):
            # Shown: as a start condition target or an option target.
            if self.chance(0.5):
                self.d.starts = (0, [(name, [("1", "", 0, "", 0, 0)])])
            else:
                self.option_of(self.d.nodes[0]).link = name
            what += ",used"
        self.tag("float:%s(%s) %s" % (cls, name, what))

    # -- node details ------------------------------------------------------------------

    def f_node_misc(self):
        n = self.pick(self.d.nodes)
        what = self.pick(["wtg", "code", "no-options", "gender", "int", "missing-target",
                          "code-names-var", "many-options"])
        if what == "wtg":
            n.wtg = self.chance(0.5)
        elif what == "code":
            n.code = [self.pick(["set_local_var(LVAR_Herebefore, 1);", "give_exp_points(5);",
                                 "#define GVAR_MY_MOD_FLAG (700)\\n", "/* a comment */"])]
        elif what == "no-options":
            n.options = []
        elif what == "gender":
            self.option_of(n).gender = self.pick(["MALE", "FEMALE"])
        elif what == "int":
            self.option_of(n).intel = self.pick([0, -1, 10, 11, 100])
        elif what == "missing-target":
            o = self.option_of(n)
            o.link = self.pick(["NoSuchNode", "", "Done", "COMBAT", "Node999"])
            what += "(%s)" % o.link
        elif what == "code-names-var":
            name = self.pick(LATIN1_NAMES + ["plainvar"])
            self.d.vars.append(Var(name, self.pick(["", "LOCAL"]), "0"))
            n.code = ["%s := 1;" % name if self.chance(0.5) else "set_local_var(LVAR_%s, 1);" % name]
            what += "(%s)" % name
        else:
            for i in range(8):
                n.options.append(Option("Choice %d" % i, self.target()))
        self.tag("node:" + what)

    # -- names at the preprocessor and the compiler level ----------------------------------

    def rename_node(self, n, name, check_target=None):
        """Everything that led to the node leads to it under its new name (a skill check to
        check_target, when given)."""
        old = n.name
        n.name = name
        new = name if check_target is None else check_target
        for m in self.d.nodes:
            for o in m.options:
                if o.link == old:
                    o.link = name
            m.checks = [(c[0], c[1], c[2], new if c[3] == old else c[3], new if c[4] == old else c[4])
                        for c in m.checks]
        if self.d.starts:
            self.d.starts = (self.d.starts[0], [(name if t == old else t, items)
                                                for t, items in self.d.starts[1]])
        self.d.procs = [(p[0], p[1], [x.replace("call %s;" % old, "call %s;" % name) for x in p[2]])
                        for p in self.d.procs]

    def f_levels(self):
        what = self.pick(["event-vs-node", "local-vs-node", "dude_name-node", "event-builtin-case",
                          "comment-name", "string-name", "ddf-keyword", "ddf-keyword", "macro-vs-node"])
        n = self.pick(self.d.nodes)
        if what == "event-vs-node":
            self.rename_node(n, self.fresh("tick"))
            self.d.events = (0, [("Tick", 1, False, 10, 0, ["display_msg(\\\"tick\\\");"])])
        elif what == "local-vs-node":
            self.rename_node(n, self.fresh("lvar_gold"))
            self.d.vars.append(Var("Gold", "LOCAL", "5"))
            n.text = "You have ${Gold}. " + n.text
        elif what == "dude_name-node":
            self.rename_node(n, self.fresh("Dude_Name"))
        elif what == "event-builtin-case":
            name = self.pick(["Floor", "Local_Var", "Display_Msg", "Self_Obj", "Random_Name"])
            self.d.events = (0, [(name, 1, False, 10, 0, ["give_exp_points(1);"])])
            what += "(%s)" % name
        elif what in ("comment-name", "string-name"):
            name = self.pick(LATIN1_NAMES)
            self.rename_node(n, self.fresh(name))
            code = ("/* %s */ give_exp_points(1);" % n.name if what == "comment-name"
                    else "display_msg(\\\"%s\\\");" % n.name)
            self.d.procs.append((self.fresh("Helper"), 0, [code]))
            what += "(%s)" % n.name
        elif what == "macro-vs-node":
            # An event that is a macro beside a node of its name in another case.
            name = self.pick(["Wake", "Bell"])
            self.rename_node(n, self.fresh(name.lower()))
            self.d.events = (0, [(name, 1, True, 5, 20, ["give_exp_points(1);"])])
        else:
            name = self.fresh(self.pick(DDF_KEYWORD_NAMES))
            where = self.pick(["node", "var", "local", "event", "proc", "check"])
            if where == "node":
                self.rename_node(n, name)
            elif where in ("var", "local"):
                self.d.vars.append(Var(name, "LOCAL" if where == "local" else "", "1"))
                how = self.pick(["text", "cond", "none"])
                if how == "text":
                    n.text = "${%s} %s" % (name, n.text)
                elif how == "cond":
                    self.option_of(n).conditions.append(
                        ("LOCAL_VARIABLE %s == 1" if where == "local" else "SCRIPT_VARIABLE %s == 1") % name)
                where += "-" + how
            elif where == "event":
                self.d.events = (0, [(name, 1, False, 10, 0, ["give_exp_points(1);"])])
            elif where == "proc":
                self.d.procs.append((name, 0, ["give_exp_points(2);"]))
                o = self.option_of(n)
                o.flags, o.link = "CUSTOM_PROC", name
            else:
                n.checks.append((name, "15", "0", self.pick(self.node_names()), "done"))
                o = self.option_of(n)
                o.flags, o.link = "SKILL_CHECK", name
            what += ":%s(%s)" % (where, name)
        self.tag("levels:" + what)

    # -- every name the script uses exists ---------------------------------------------------

    def f_exists(self):
        what = self.pick(["lvar-none", "gvar-none", "gvar-case", "pid-none", "svar-none", "svar-local",
                          "lvar-of-plain", "start-gvar-none", "start-strlen", "text-exact",
                          "cond-strlen-value"])
        n = self.pick(self.d.nodes)
        o = self.option_of(n)
        if what == "lvar-none":
            o.conditions.append("LOCAL_VARIABLE LVAR_NoSuchLocal == 1")
        elif what == "gvar-none":
            o.conditions.append("GLOBAL_VARIABLE GVAR_NO_SUCH_THING > 0")
        elif what == "gvar-case":
            o.conditions.append("GLOBAL_VARIABLE gvar_player_reputation > 0")
        elif what == "pid-none":
            o.conditions.append("PLAYER_HAS_ITEM PID_NO_SUCH_ITEM > 0")
        elif what == "svar-none":
            o.conditions.append("SCRIPT_VARIABLE nothing_here == 1")
        elif what == "svar-local":
            if not any(v.name == "told" for v in self.d.vars):
                self.d.vars.append(Var("told", "LOCAL", "0"))
            o.conditions.append("SCRIPT_VARIABLE told == 1")
        elif what == "lvar-of-plain":
            self.d.vars.append(Var("plainvar", "", "0"))
            o.conditions.append("LOCAL_VARIABLE LVAR_plainvar == 1")
        elif what in ("start-gvar-none", "start-strlen"):
            ssl = "global_var(GVAR_NO_SUCH_THING) > 0" if what == "start-gvar-none" else 'strlen(\\"abc\\") > 0'
            self.d.starts = (-1, [(n.name, [(ssl, "", 0, "", 0, 0)])])
        elif what == "cond-strlen-value":
            # A string argument and a compared string in a start condition.
            self.d.starts = (-1, [(n.name, [('strlen(\\"x\\") == 1', "", 0, "", 0, 1),
                                            ('strlen(\\"a b\\") != 0', "", 0, "", 0, 0)])])
        else:
            # A script variable and a local one whose names differ only in case.
            if not any(v.name == "visits" for v in self.d.vars):
                self.d.vars.append(Var("visits", "", "3"))
            self.d.vars.append(Var("Visits", "LOCAL", "7"))
            n.text = "Visits: ${visits}. " + n.text
        self.tag("exists:" + what)

    # -- control bytes in message texts -----------------------------------------------------

    def f_control(self):
        t = self.pick(CONTROL_TEXTS)
        n = self.pick(self.d.nodes)
        where = self.pick(["npc", "option", "float"])
        if where == "npc":
            n.text = t
        elif where == "option":
            self.option_of(n).text = t
        else:
            self.d.floats.append((self.fresh("Hum"), "", [t, "Hm."]))
        self.tag("control:%s@%s" % (repr(t)[1:-1], where))

    def f_exec_script(self):
        self.d.script = [self.pick(["ShowMessage('hi');", "x := 1;"])]
        self.tag("exec-script-code")

    FEATURES = ["f_node_name", "f_var_name", "f_clash", "f_npc_name", "f_texts", "f_desc",
                "f_dollar", "f_conditions", "f_float_var", "f_var_values", "f_start", "f_skill",
                "f_events", "f_proc", "f_float", "f_node_misc", "f_exec_script", "f_levels",
                "f_exists", "f_control"]
    WEIGHTS = [6, 6, 3, 2, 4, 3, 5, 6, 3, 2, 5, 5, 4, 5, 4, 4, 1, 8, 8, 4]


def gen_zor(rng):
    g = Gen(rng)
    g.base()
    for _ in range(g.r.randint(1, 3)):
        getattr(g, g.r.choices(Gen.FEATURES, Gen.WEIGHTS)[0])()
    return render_zor(g.d), g.tags


# ---------------------------------------------------------------------------------------------
# A few DDF texts

def gen_ddf(rng):
    tags = []
    pick = rng.choice
    kind = pick(["goto-missing", "start-missing", "skill-missing", "latin1", "macro", "odd-text",
                 "float-exp", "good", "empty-desc", "dollar", "cond-missing", "msg-missing",
                 "cond-string", "control"])
    tags.append("ddf:" + kind)
    n1 = "Node001"
    n2 = "Node002"
    goto = n2
    start = n1
    s_ok, s_fail = n2, "Node999"
    text = "Hello, stranger."
    desc = ("You see a man.", "You see Bob.", "Bob looks bored.")
    var = "variable visits = 0;"
    cond = ""
    if kind == "goto-missing":
        goto = pick(["Refsue", "node002", "Node1000"])
        tags.append("ddf-goto(%s)" % goto)
    elif kind == "start-missing":
        start = pick(["Nodee01", "Grumbles"])
    elif kind == "skill-missing":
        s_ok, s_fail = pick([("Nowhere", "Node999"), (n2, "Nowhere"), ("done", n2)])
        tags.append("ddf-skill(%s,%s)" % (s_ok, s_fail))
    elif kind == "latin1":
        n2 = goto = s_ok = pick(LATIN1_NAMES)
    elif kind == "macro":
        n2 = goto = s_ok = pick(HEADER_MACROS + FUNC_MACROS)
        tags.append("ddf-name(%s)" % n2)
    elif kind == "odd-text":
        text = pick(ODD_TEXTS)
        tags.append("ddf-text(%s)" % text)
    elif kind == "float-exp":
        var = "variable ratio = %s;" % pick(["0.0000001", "123456789012345678.0", "1.5"])
        tags.append("ddf-%s" % var)
    elif kind == "empty-desc":
        desc = pick([("", "", ""), ("Same.", "Same.", "Same."), ("A.", "A.", "")])
        tags.append("ddf-desc%r" % (desc,))
    elif kind == "dollar":
        text = "Hi " + pick(['" + visits + "', '" + nosuch + "', '" + dude_name + "'])
    elif kind == "msg-missing":
        text = "hi " + pick(['" + NoSuchVar9 + "', '" + game_ticks + "', '" + game_time + "',
                             '" + GVAR_PLAYER_REPUTATION + "'])
        tags.append("ddf-msg(%s)" % text)
    elif kind == "cond-missing":
        cond = pick(["(global_var(GVAR_NO_SUCH_THING) == 1)", "(global_var(GVAR_PLAYER_REPUTATION) > 1)",
                     "(local_var(LVAR_NoSuchLocal) == 0)", "(nosuch_var == 2)", "(visits > 1)"])
        tags.append("ddf-cond(%s)" % cond)
    elif kind == "cond-string":
        cond = pick(['(strlen("abc") > 0)', '(visits == "x")', '(strlen("a\\"b") == 3)'])
        tags.append("ddf-cond(%s)" % cond)
    elif kind == "control":
        text = pick(["Tab\there", "Bell\x07!", "Ctrl-Z\x1a"])
        tags.append("ddf-control(%r)" % text)
    out = [
        "/* Generated by bench/realcheck.py */",
        'MSGOutputName = "case.msg"',
        'SCROutputName = "case.ssl"',
        'ScriptTemplate = "share/ssltemplates/basic_dialogue.tpl"',
        "ScriptID = DDF_CASE",
        'NPCName = "Bob"',
        'Description = "A bored man."',
        'Location = "Town"',
        "descproc begin; unknown = %s known = %s detailed = %s end;" % tuple(q(x) for x in desc),
        "StartNodes",
        "Begin",
        "Case (local_var(LVAR_Herebefore) == 0): %s EndCase" % start,
        "Case (default): %s EndCase" % n1,
        "End",
        var,
        "dialogue:",
        "begin",
        "  %s:" % n1,
        "  StartNum=210;",
        "  begin",
        "    addskillcheck CheckTalk { field = CHECK_FIELD_SKILL_SPEECH modifier = -10 "
        "onsuccess => %s onfailure => %s }" % (s_ok, s_fail),
        "    NPC: %s;" % q(text),
        "    Player [int=4] [reaction=NEUTRAL]%s: \"Who are you?\", Goto=>%s;"
        % ((" condition: " + cond) if cond else "", goto),
        "    Player [int=4] [reaction=GOOD]: \"Talk me in.\", Goto=>CheckTalk;",
        "    Player [int=4] [reaction=NEUTRAL]: \"Bye.\", Goto=>Node999;",
        "  end",
        "  %s:" % n2,
        "  StartNum=220;",
        "  begin",
        "    NPC: \"I am Bob.\";",
        "    Player [int=4] [reaction=NEUTRAL]: \"Bye.\", Goto=>Node999;",
        "  end",
        "end",
    ]
    return CRLF.join(out) + CRLF, tags


# ---------------------------------------------------------------------------------------------
# The game's message loader

FIELD_MAX = 1024


def load_msg(data):
    """Reads a message file as the game's loader does: returns (messages, error)."""
    messages = {}
    pos = 0
    size = len(data)

    def field():
        nonlocal pos
        while True:
            if pos >= size:
                return 1, None
            c = data[pos]
            pos += 1
            if c == 0x7D:
                return 2, "mismatched delimiters ('}' outside a field) at offset %d" % (pos - 1)
            if c == 0x7B:
                break
        start = pos
        buf = bytearray()
        while True:
            if pos >= size:
                return 3, "unterminated field from offset %d" % (start - 1)
            c = data[pos]
            pos += 1
            if c == 0x7D:
                return 0, bytes(buf)
            if c == 0x1A:
                # The game opens message files in text mode: on Windows a Ctrl-Z ends the file.
                return 5, "a Ctrl-Z at offset %d ends the file in text mode" % (pos - 1)
            if c == 0x00:
                return 6, "a 0 byte at offset %d ends the text early" % (pos - 1)
            if c != 0x0A:
                buf.append(c)
                if len(buf) >= FIELD_MAX:
                    return 4, "field from offset %d exceeds %d bytes" % (start - 1, FIELD_MAX - 1)

    while True:
        rc, num = field()
        if rc == 1:
            return messages, None
        if rc:
            return messages, num
        for what in ("sound", "text"):
            rc, val = field()
            if rc:
                return messages, val if rc != 1 else "end of file in the %s field" % what
            if what == "text":
                text = val
        if not re.match(rb"^[+-]?[0-9]*$", num) or not num:
            return messages, "number field %r is not a number" % num.decode("latin-1")
        # A sign without digits passes the loader's check and reads as 0, as atoi does.
        digits = num.lstrip(b"+-")
        messages[(-1 if num.startswith(b"-") else 1) * int(digits) if digits else 0] = text


# ---------------------------------------------------------------------------------------------
# Message numbers used by the preprocessed script

STRING_RE = re.compile(r'"(?:[^"\\\n]|\\.)*"')
CALL_RE = re.compile(r"\b(message_str|gSay_Reply|gSay_Message|giQ_Option)\s*\(", re.I)


def split_args(text, start):
    """The top-level arguments of the call whose '(' is at text[start-1]; (args, end)."""
    depth, args, cur, i = 0, [], [], start
    while i < len(text):
        c = text[i]
        if c == "(":
            depth += 1
        elif c == ")":
            if depth == 0:
                args.append("".join(cur).strip())
                return args, i
            depth -= 1
        elif c == "," and depth == 0:
            args.append("".join(cur).strip())
            cur = []
            i += 1
            continue
        cur.append(c)
        i += 1
    return args, i


def strip_parens(x):
    x = x.strip()
    while x.startswith("(") and x.endswith(")"):
        inner = x[1:-1]
        depth = 0
        ok = True
        for c in inner:
            depth += c == "("
            depth -= c == ")"
            if depth < 0:
                ok = False
                break
        if not ok:
            break
        x = inner.strip()
    return x


def used_messages(text, file_value):
    """(line, number or (low, high)) for every message the script shows from its own file."""
    lines_at = []
    clean = STRING_RE.sub(lambda m: '""' + " " * (len(m.group(0)) - 2), text)
    for m in CALL_RE.finditer(clean):
        args, _ = split_args(clean, m.end())
        name = m.group(1).lower()
        fi, ni = (1, 2) if name == "giq_option" else (0, 1)
        if len(args) <= ni:
            continue
        if strip_parens(args[fi]) != file_value:
            continue
        num = strip_parens(args[ni])
        line = clean.count("\n", 0, m.start()) + 1
        if re.match(r"^[+-]?\d+$", num):
            lines_at.append((line, int(num)))
            continue
        r = re.match(r"^random\s*\(\s*([+-]?\d+)\s*,\s*([+-]?\d+)\s*\)$", num)
        if r:
            lines_at.append((line, (int(r.group(1)), int(r.group(2)))))
    return lines_at


# ---------------------------------------------------------------------------------------------
# Running one case

class Chain:
    def __init__(self, root, sslc=None, headers=None, qemu=None):
        self.root = root
        self.sslc = sslc or os.path.join(root, "sslc", "build", "bin", "sslc")
        self.headers = headers or os.path.join(root, "headers", "upu")
        self.qemu = qemu or shutil.which("qemu-i386")
        self.cpp = shutil.which("cpp")
        # The script numbers that the headers' scripts.h registers, by name.
        self.defined_scripts = {}
        path = os.path.join(self.headers, "scripts.h")
        if os.path.isfile(path):
            with open(path, encoding="latin-1") as f:
                for line in f:
                    m = re.match(r"\s*#\s*define\s+(SCRIPT_\w+)\s+(.*?)\s*(//.*)?$", line)
                    if m:
                        self.defined_scripts[m.group(1)] = strip_parens(m.group(2))

    def missing(self):
        for what, path in (("sslc", self.sslc), ("headers", os.path.join(self.headers, "define.h"))):
            if not os.path.isfile(path):
                return "%s not found at %s" % (what, path)
        if not self.qemu:
            return "qemu-i386 not found"
        if not self.cpp:
            return "cpp not found"
        return None


def run(cmd, cwd, env=None, timeout=60):
    try:
        p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1", "replace")
    except subprocess.TimeoutExpired:
        return -1, "timed out after %d s" % timeout


def first_error(output):
    """The main lines of a tool's output that say what went wrong."""
    keep = [ln.strip() for ln in output.splitlines()
            if re.search(r"error|expected|cannot|can't|not |undefined|invalid|unknown|refus",
                         ln, re.I) and not ln.startswith("ZOR Dialogue") and "no errors" not in ln]
    return keep[:3] if keep else [ln.strip() for ln in output.splitlines() if ln.strip()][-2:]


def zormake_messages(output):
    """zormake's own messages: its output without the banner, progress and summary lines."""
    keep = []
    for ln in output.splitlines():
        ln = ln.strip()
        if not ln or ln.startswith(("ZOR Dialogue tool", "-----", "INIT:", "processing '",
                                    "Skipped default startnode", "Compile completed with")):
            continue
        keep.append(ln)
    return keep[:4]


def in_written_ddf(folder, lines, located):
    """Whether zormake's error place is a line of the DDF text written from the .zor: the line
    it echoes before the error is that line of case.ddf and not of case.zor, or the .zor has no
    such line."""
    at = int(re.search(r"at line (\d+)", located).group(1))

    def line_of(name):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            return None, 0
        with open(path, "rb") as f:
            text = f.read().decode("latin-1").split("\n")
        return (text[at - 1].strip() if at <= len(text) else None), len(text)

    zor_line, zor_count = line_of("case.zor")
    ddf_line, _ = line_of("case.ddf")
    i = lines.index(located)
    echo = lines[i - 1].strip() if i > 0 else None
    if echo is not None and ddf_line is not None and echo == ddf_line and echo != zor_line:
        return True
    return at > zor_count


def check_case(job):
    index, folder, kind, tags, zormake, env, chain, switches = job
    res = {"index": index, "folder": folder, "kind": kind, "tags": tags, "switches": switches}
    src = "case." + kind
    rc, out = run([zormake, src] + switches, folder, env)
    res["zm_rc"], res["zm_out"] = rc, out
    if rc != 0:
        res["verdict"] = "refused"
        lines = zormake_messages(out) or ["exit %d without a message" % rc]
        res["reason"] = [" / ".join(lines)]
        # The class of a refusal is its error line; the lines before it echo the input.
        located = [ln for ln in lines if re.search(r"at line \d+ column \d+", ln)]
        key = classify_refusal(located[-1] if located else lines[-1])
        if located and kind == "zor" and in_written_ddf(folder, lines, located[-1]):
            res["reason"][0] += "  [a place in the written .ddf, not in the .zor]"
            key += " [in the written .ddf]"
        res["keys"] = [key]
        return res
    if chain is None:
        res["verdict"] = "passed-zormake"
        return res
    ssls = [f for f in os.listdir(folder) if f.endswith(".ssl")]
    msgs = [f for f in os.listdir(folder) if f.endswith(".msg")]
    if len(ssls) != 1 or len(msgs) != 1:
        res["verdict"] = "bad"
        res["reason"] = ["zormake exit 0 but wrote %d scripts and %d message files" % (len(ssls), len(msgs))]
        return res
    ssl, msg = ssls[0], msgs[0]
    base = ssl[:-4]
    with open(os.path.join(folder, ssl), "rb") as f:
        ssl_text = f.read().decode("latin-1")
    m = re.search(r"^\s*#define\s+NAME\s+(SCRIPT_\w+)", ssl_text, re.M)
    defines = []
    file_value = None
    if m:
        script = m.group(1)
        if script not in chain.defined_scripts:
            defines = ["-D%s=(999)" % script]
            file_value = "999"
        else:
            file_value = chain.defined_scripts[script]
    reasons = []
    # The loader first: a message file that fails is a fault whatever the script does.
    with open(os.path.join(folder, msg), "rb") as f:
        messages, load_err = load_msg(f.read())
    if load_err:
        reasons.append("loader: %s gives up: %s" % (msg, load_err))
    ipath = os.path.join(folder, base + ".i")
    rc, out = run([chain.cpp, "-P", "-undef", "-nostdinc"] + defines + ["-I", chain.headers, ssl,
                                                                        "-o", base + ".i"], folder)
    if rc != 0:
        reasons.append("cpp: " + " | ".join(first_error(out)))
    else:
        intp = os.path.join(folder, base + ".int")
        if os.path.exists(intp):
            os.remove(intp)
        rc, out = run([chain.qemu, "-L", "/", chain.sslc, "-q", "-l", base + ".i", "-o", base + ".int"],
                      folder)
        ok = os.path.isfile(intp) and os.path.getsize(intp) > 0
        with open(ipath, "rb") as f:
            itext = f.read().decode("latin-1")
        ilines = itext.splitlines()
        if not ok:
            errs = [ln.strip() for ln in out.splitlines() if ln.startswith("[Error]")]
            if not errs:
                errs = first_error(out)
            msgline = errs[0] if errs else "no .int written (exit %d)" % rc
            where = re.search(r":(\d+):(\d+):", msgline)
            src_line = ""
            if where and 0 < int(where.group(1)) <= len(ilines):
                src_line = ilines[int(where.group(1)) - 1].strip()
            undefined = re.search(r"(?:Undefined symbol|Unknown name identifier) ([^\s.]+)", msgline)
            # The compiler cuts a name at its first letter beyond ASCII.
            u = undefined.group(1) if undefined else None
            if u and any(n.startswith(u) and (len(n) == len(u) or ord(n[len(u)]) > 127)
                         for n in OWN_UNDECLARED):
                msgline += " [a name that the dialogue itself never declares]"
            reasons.append("sslc: %s in %s%s" % (msgline, construct(src_line),
                                                  ("  <<" + src_line[:160] + ">>") if src_line else ""))
        if not load_err and file_value is not None:
            missing = []
            for line, num in used_messages(itext, file_value):
                if isinstance(num, tuple):
                    lo, hi = num
                    if lo > hi:
                        missing.append("empty range random(%d,%d) at .i line %d  <<%s>>"
                                       % (lo, hi, line, ilines[line - 1].strip()[:120]))
                        continue
                    for k in range(lo, hi + 1):
                        if k not in messages:
                            missing.append("message %d (of range %d-%d) at .i line %d  <<%s>>"
                                           % (k, lo, hi, line, ilines[line - 1].strip()[:120]))
                            break
                elif num not in messages:
                    what = " (a look-at or description text)" if 100 <= num <= 102 else ""
                    missing.append("message %d%s at .i line %d  <<%s>>"
                                   % (num, what, line, ilines[line - 1].strip()[:120]))
            for x in missing:
                reasons.append("missing: " + x)
    if reasons:
        res["verdict"] = "bad"
        res["reason"] = reasons
    else:
        res["verdict"] = "good"
    return res


ITEM_WORDS = r"(node|float node|variable|local variable|skill check|procedure|timed event)"


def classify_refusal(line):
    """A class key for a refusal: its words with names, items and numbers taken out."""
    r = re.sub(r"\s*\(LVAR_\w+ in the script\)", "", line)
    r = re.sub(r"^The %s\b" % ITEM_WORDS, "The <item>", r)
    r = re.sub(r"\band the %s\b" % ITEM_WORDS, "and the <item>", r)
    r = re.sub(r"^(Node name|Link target|Float node name|Timed event name|Procedure name|"
               r"Variable name|Skill check name|Start node)\b", "<item>", r)
    r = re.sub(r": \S+ is (a|the)\b", r": X is \1", r)
    r = re.sub(r"defines the (procedure|macro) \S+", r"defines the \1 X", r)
    r = re.sub(r"\b(of node|node|skill check|Float node) [^\s\"',:]+", r"\1 X", r)
    r = re.sub(r": \".*$", "", r)
    return classify(r)


def construct(line):
    """What kind of script line an error stands in."""
    for pattern, name in ((r"\bgiQ_Option\s*\(", "an option"), (r"^\s*call\b", "a call"),
                          (r"^\s*if\b", "a condition"), (r"\bgSay_Reply\s*\(", "a reply"),
                          (r"^\s*procedure\b", "a procedure"),
                          (r"^\s*(import |export )?variable\b", "a variable declaration"),
                          (r":=", "an assignment"), (r"\bfloat_msg\b", "a float text")):
        if re.search(pattern, line, re.I):
            return name
    return "a statement"


def classify(reason):
    """A class key for a reason: its words with names and numbers taken out."""
    r = re.sub(r"<<.*?>>", "", reason)
    r = re.sub(r"<[^<>]*\.i>:\d+:\d+:", "", r)
    r = re.sub(r"'[^']*'|\"[^\"]*\"", "'X'", r)
    r = re.sub(r"\b(symbol|procedure|identifier)\s+(?!expected\b|in\b|of\b)[^\s.]+", r"\1 X", r)
    r = re.sub(r"\b\d+\b", "N", r)
    r = re.sub(r"offset N", "offset", r)
    return r.strip()


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zormake", required=True, help="the zormake program to check")
    ap.add_argument("--chain", default=os.environ.get("REALCHAIN", "/tmp/realchain"),
                    help="folder of the real tool chain (env REALCHAIN; default /tmp/realchain)")
    ap.add_argument("--sslc", help="the script compiler (default CHAIN/sslc/build/bin/sslc)")
    ap.add_argument("--headers", help="the headers folder (default CHAIN/headers/upu)")
    ap.add_argument("--share", default=os.path.join(REPO, "share"),
                    help="zormake's install folder (default the repository's share/)")
    ap.add_argument("--headers-path", action="store_true",
                    help="run zormake with HeadersPath set to the chain's headers (a copy of the "
                         "install folder's zordlg.ini)")
    ap.add_argument("--count", type=int, default=1500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="index of the first case")
    ap.add_argument("--keep", help="folder to keep the cases in (emptied first)")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--verbose", action="store_true", help="list every case, not one per class")
    args = ap.parse_args(argv)

    zormake = os.path.abspath(args.zormake)
    if not os.access(zormake, os.X_OK):
        print("realcheck: zormake not found at %s" % zormake)
        return 2
    chain = Chain(args.chain, args.sslc, args.headers)
    why = chain.missing()
    if why:
        print("realcheck: skipped: the real script tool chain is absent (%s)." % why)
        print("Build it as the notes on the real compiler say, or pass --chain.")
        return 0

    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="realcheck-")
    if args.keep and os.path.isdir(work):
        # Only a folder of an earlier run (or an empty one) is emptied.
        foreign = [e for e in os.listdir(work)
                   if not re.match(r"^(case\d{5}|config|install)$", e)]
        if foreign:
            print("realcheck: %s holds other files (%s); give an empty folder or one of an "
                  "earlier run" % (work, foreign[0]))
            return 2
        shutil.rmtree(work)
    os.makedirs(work, exist_ok=True)
    try:
        config = os.path.join(work, "config")
        install = os.path.abspath(args.share)
        if args.headers_path:
            install = os.path.join(work, "install")
            shutil.copytree(args.share, install, symlinks=True)
            ini = os.path.join(install, "zordlg.ini")
            with open(ini, encoding="latin-1") as f:
                text = f.read()
            text = re.sub(r"^HeadersPath=.*$", "HeadersPath=" + os.path.abspath(chain.headers).replace("\\", "\\\\"),
                          text, flags=re.M)
            with open(ini, "w", encoding="latin-1") as f:
                f.write(text)
        os.makedirs(os.path.join(config, "zor"), exist_ok=True)
        with open(os.path.join(config, "zor", "registry.ini"), "w", encoding="latin-1") as f:
            f.write("[Software\\ZOR Dialogue Tool]\ninstallpath=%s\n" % install)
        env = dict(os.environ, XDG_CONFIG_HOME=config)

        jobs = []
        for i in range(args.first, args.first + args.count):
            rng = random.Random(args.seed * 1000003 + i)
            kind = "ddf" if rng.random() < 0.06 else "zor"
            text, tags = gen_ddf(rng) if kind == "ddf" else gen_zor(rng)
            switches = []
            if rng.random() < 0.15:
                switches = [rng.choice(["-debug_nodes", "-debug_local_vars", "-debug_skillchecks"])]
            folder = os.path.join(work, "case%05d" % i)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "case." + kind), "wb") as f:
                f.write(text.encode("latin-1"))
            if kind == "ddf":
                os.symlink(install, os.path.join(folder, "share"))
            jobs.append((i, folder, kind, tags, zormake, env, chain, switches))

        results = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for res in pool.map(check_case, jobs):
                results.append(res)

        good = [r for r in results if r["verdict"] == "good"]
        bad = [r for r in results if r["verdict"] == "bad"]
        refused = [r for r in results if r["verdict"] == "refused"]
        print("realcheck: %d dialogues (seed %d), cases in %s" % (len(results), args.seed, work))
        own = [r for r in bad if all("never declares" in x for x in r["reason"])]
        print("  zormake refused: %d; passed: %d, of which the chain/loader accept %d and reject %d"
              " (%d of these only for names that the dialogue itself never declares)"
              % (len(refused), len(good) + len(bad), len(good), len(bad), len(own)))

        def report(title, items, per_class):
            classes = {}
            for r in items:
                keys = r.get("keys") or [classify(x) for x in r["reason"]]
                for key, reason in zip(keys, r["reason"]):
                    classes.setdefault(key, []).append((r, reason))
            print()
            print("%s: %d dialogues, %d classes" % (title, len(items), len(classes)))
            for key, hits in sorted(classes.items(), key=lambda kv: -len(kv[1])):
                print("- [%d] %s" % (len(hits), key))
                shown = hits
                if not args.verbose:
                    # Up to three examples that come from different kinds of feature.
                    shown, seen = [], set()
                    for r, reason in hits:
                        kinds = frozenset(re.split(r"[:(]", t)[0] for t in r["tags"])
                        if kinds not in seen and len(shown) < per_class:
                            seen.add(kinds)
                            shown.append((r, reason))
                for r, reason in shown:
                    print("    case%05d.%s%s  tags: %s" % (r["index"], r["kind"],
                                                       (" " + " ".join(r["switches"])) if r["switches"] else "",
                                                       "; ".join(r["tags"]) or "-"))
                    print("      " + reason)

        report("Passed by zormake but rejected by the chain or the loader", bad, 3)
        report("Refused by zormake (judge whether each refusal is right)", refused, 2)

        # What each kind of feature came to: accepted end to end / passed by zormake but rejected
        # by the chain or loader / refused by zormake.
        table = {}
        for r in results:
            for t in r["tags"]:
                kind = t.split("(")[0].split(" ")[0]
                row = table.setdefault(kind, [0, 0, 0])
                row[{"good": 0, "bad": 1, "refused": 2}.get(r["verdict"], 1)] += 1
        print()
        print("Features: good / rejected by the chain / refused by zormake")
        for kind in sorted(table):
            print("  %-28s %4d %4d %4d" % ((kind,) + tuple(table[kind])))
        return 1 if len(bad) > len(own) else 0
    finally:
        # The cases go unless they are to be kept, also when the run stops early.
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        # The output went to a reader that stopped early (such as head).
        sys.stderr.close()
        sys.exit(1)
