#include "ddf/ScriptNames.h"

#include "ddf/CocoBase.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/strings.h"

#include <array>
#include <bit>
#include <cstring>
#include <unordered_set>

namespace ddf {

namespace {

// The words of the script language, kept here with the check that uses them. The compiler
// matches them without regard to case; a dialogue name equal to one of them stops the compile far
// from its cause ("Expecting top-level statement").

// The reserved words of the script language, the community compiler's own among them.
const char* const kKeywords[] = {
    "and", "andalso", "begin", "break", "bwand", "bwnot", "bwor", "bwxor", "call", "callstart",
    "cancel", "cancelall", "case", "continue", "critical", "default", "detach", "div", "do", "else",
    "end", "endcritical", "exec", "exit", "export", "false", "floor", "for", "foreach", "fork", "if",
    "import", "in", "include", "inline", "noop", "not", "or", "orelse", "procedure", "pure", "return",
    "spawn", "startcritical", "switch", "then", "true", "variable", "wait", "when", "while"
};

// The compiler's built-in procedures.
const char* const kBuiltins[] = {
    "REG_ANIM_FUNC", "abs", "action_being_used", "activate_shader", "activateregion", "active_hand",
    "add_mult_objs_to_inven", "add_obj_to_inven", "add_timer_event", "addbutton", "addbuttonflag",
    "addbuttongfx", "addbuttonproc", "addbuttonrightproc", "addbuttontext", "addkey", "addregion",
    "addregionflag", "addregionproc", "addregionrightproc", "anim", "anim_action_frame", "anim_busy",
    "animate_jump", "animate_move_obj_to_tile", "animate_stand_obj", "animate_stand_reverse_obj",
    "apply_heaveho_fix", "arctan", "array_key", "arrayexpr", "art_anim", "atof", "atoi", "attack",
    "attack_complex", "attack_setup", "available_global_script_types", "barter_asking",
    "barter_offer", "block_combat", "button_pressed", "call_offset_r0", "call_offset_r1",
    "call_offset_r2", "call_offset_r3", "call_offset_r4", "call_offset_v0", "call_offset_v1",
    "call_offset_v2", "call_offset_v3", "call_offset_v4", "ceil", "charcode", "checkregion",
    "clear_selectable_perks", "combat_difficulty", "combat_is_initialized", "cos", "create_array",
    "create_button", "create_message_window", "create_object_sid", "create_spatial", "createwin",
    "critter_add_trait", "critter_attempt_placement", "critter_dmg", "critter_heal", "critter_injure",
    "critter_inven_obj", "critter_is_fleeing", "critter_mod_skill", "critter_rm_trait",
    "critter_set_flee_state", "critter_state", "critter_stop_attacking", "cur_map_index",
    "days_since_visited", "deactivate_shader", "debug_msg", "deletebutton", "deletekey",
    "deleteregion", "deletewin", "destroy_mult_objs", "destroy_object", "dialogue_reaction",
    "dialogue_system_enter", "difficulty_level", "disable_aimed_shots", "display", "display_msg",
    "displaygfx", "displayraw", "do_check", "drop_obj", "dude_obj", "eax_available", "elevation",
    "end_dialogue", "endgame_movie", "endgame_slideshow", "explosion", "exponent", "fadein",
    "fadeout", "fillrect", "fillwin", "fillwin3x3", "fix_array", "fixed_param", "float_msg",
    "force_aimed_shots", "force_encounter", "force_encounter_with_flags", "force_graphics_refresh",
    "format", "free_array", "free_shader", "fs_copy", "fs_create", "fs_delete", "fs_find", "fs_pos",
    "fs_read_byte", "fs_read_float", "fs_read_int", "fs_read_short", "fs_resize", "fs_seek",
    "fs_size", "fs_write_bstring", "fs_write_byte", "fs_write_float", "fs_write_int",
    "fs_write_short", "fs_write_string", "game_loaded", "game_ticks", "game_time",
    "game_time_advance", "game_time_hour", "game_time_in_seconds", "game_ui_disable",
    "game_ui_enable", "game_ui_is_disabled", "gdialog_get_barter_mod", "gdialog_mod_barter",
    "gdialog_set_barter_mod", "get_array", "get_attack_type", "get_available_skill_points",
    "get_bodypart_hit_modifier", "get_critical_table", "get_critter_base_stat",
    "get_critter_current_ap", "get_critter_extra_stat", "get_critter_skill_points",
    "get_critter_stat", "get_day", "get_game_mode", "get_ini_setting", "get_ini_string",
    "get_kill_counter", "get_last_attacker", "get_last_target", "get_light_level", "get_month",
    "get_mouse_buttons", "get_mouse_x", "get_mouse_y", "get_npc_level", "get_pc_base_stat",
    "get_pc_extra_stat", "get_pc_stat", "get_perk_available", "get_perk_owed", "get_poison",
    "get_proto_data", "get_screen_height", "get_screen_width", "get_script", "get_sfall_arg",
    "get_sfall_args", "get_sfall_global_float", "get_sfall_global_int", "get_shader_texture",
    "get_shader_version", "get_tile_fid", "get_unspent_ap_bonus", "get_unspent_ap_perk_bonus",
    "get_uptime", "get_viewport_x", "get_viewport_y", "get_weapon_ammo_count", "get_weapon_ammo_pid",
    "get_window_under_mouse", "get_world_map_x_pos", "get_world_map_y_pos", "get_year", "gfade_in",
    "gfade_out", "giq_option", "give_exp_points", "global_var", "gotoxy", "graphics_funcs_available",
    "gsay_end", "gsay_message", "gsay_option", "gsay_reply", "gsay_start", "has_fake_perk",
    "has_fake_trait", "has_skill", "has_trait", "hero_select_win", "hide_iface_tag",
    "hide_real_perks", "hidemouse", "how_much", "in_world_map", "inc_npc_level", "init_hook",
    "input_funcs_available", "inven_cmds", "inven_unwield", "is_critical", "is_iface_tag_active",
    "is_success", "item_caps_adjust", "item_caps_total", "jam_lock", "key_pressed", "kill_critter",
    "kill_critter_type", "len_array", "list_as_array", "list_begin", "list_end", "list_next",
    "load_array", "load_map", "load_shader", "loadpalettetable", "local_var", "log", "make_daytime",
    "map_var", "mark_area_known", "mark_movie_played", "message_str", "message_str_game", "metarule",
    "metarule2_explosions", "metarule3", "mod_kill_counter", "mod_skill_points_per_level",
    "modified_ini", "mouseshape", "move_obj_inven_to_obj", "move_to", "movieflags", "nb_create_char",
    "obj_art_fid", "obj_being_used_with", "obj_blocking_line", "obj_blocking_tile",
    "obj_can_hear_obj", "obj_can_see_obj", "obj_carrying_pid_obj", "obj_close",
    "obj_is_carrying_obj_pid", "obj_is_locked", "obj_is_open", "obj_item_subtype", "obj_lock",
    "obj_name", "obj_on_screen", "obj_open", "obj_pid", "obj_set_light_level", "obj_type",
    "obj_unlock", "override_map_start", "party_add", "party_member_list", "party_member_obj",
    "party_remove", "path_find_to", "perk_add_mode", "pickup_obj", "play_gmovie", "play_sfall_sound",
    "play_sfx", "playmovie", "playmoviealpha", "playmoviealpharect", "playmovierect", "poison",
    "print", "printrect", "proto_data", "radiation_dec", "radiation_inc", "random", "reaction",
    "reaction_influence", "read_byte", "read_int", "read_short", "read_string", "refresh_pc_art",
    "refreshmouse", "reg_anim_animate", "reg_anim_animate_and_hide", "reg_anim_animate_forever",
    "reg_anim_animate_reverse", "reg_anim_change_fid", "reg_anim_combat_check", "reg_anim_destroy",
    "reg_anim_light", "reg_anim_obj_move_to_obj", "reg_anim_obj_move_to_tile",
    "reg_anim_obj_run_to_obj", "reg_anim_obj_run_to_tile", "reg_anim_play_sfx",
    "reg_anim_turn_towards", "register_hook", "register_hook_proc", "remove_attacker_knockback",
    "remove_script", "remove_target_knockback", "remove_trait", "remove_weapon_knockback",
    "reset_critical_table", "resize_array", "resizewin", "resume_game", "rm_mult_objs_from_inven",
    "rm_obj_from_inven", "rm_timer_event", "roll_dice", "roll_vs_skill", "rotation_to_tile", "round",
    "running_burning_guy", "save_array", "sayborder", "sayend", "saygetlastpos", "saygotoreply",
    "saymessage", "saymessagetimeout", "sayoption", "sayoptioncolor", "sayoptionflags",
    "sayoptionwindow", "sayquit", "sayreply", "sayreplycolor", "sayreplyflags", "sayreplytitle",
    "sayreplywindow", "sayrestart", "sayscrolldown", "sayscrollup", "saysetspacing", "saystart",
    "saystartpos", "scalewin", "scan_array", "scr_return", "script_action", "script_overrides",
    "selectfilelist", "selectwin", "self_obj", "set_array", "set_attacker_knockback",
    "set_available_skill_points", "set_base_hit_chance_mod", "set_base_pickpocket_mod",
    "set_base_skill_mod", "set_bodypart_hit_modifier", "set_car_current_town", "set_critical_table",
    "set_critter_base_stat", "set_critter_burst_disable", "set_critter_current_ap",
    "set_critter_extra_stat", "set_critter_hit_chance_mod", "set_critter_pickpocket_mod",
    "set_critter_skill_mod", "set_critter_skill_points", "set_critter_stat", "set_df_model",
    "set_dm_model", "set_eax_environment", "set_exit_grids", "set_fake_perk", "set_fake_trait",
    "set_global_script_repeat", "set_global_script_type", "set_global_var", "set_hero_race",
    "set_hero_style", "set_hit_chance_max", "set_hp_per_level_mod", "set_inven_ap_cost",
    "set_light_level", "set_local_var", "set_map_music", "set_map_start", "set_map_time_multi",
    "set_map_var", "set_movie_path", "set_npc_stat_max", "set_npc_stat_min", "set_obj_visibility",
    "set_palette", "set_pc_base_stat", "set_pc_extra_stat", "set_pc_stat_max", "set_pc_stat_min",
    "set_perk_agl", "set_perk_chr", "set_perk_desc", "set_perk_end", "set_perk_freq",
    "set_perk_image", "set_perk_int", "set_perk_lck", "set_perk_level", "set_perk_level_mod",
    "set_perk_name", "set_perk_owed", "set_perk_per", "set_perk_ranks", "set_perk_skill1",
    "set_perk_skill2", "set_perk_skill2_mag", "set_perk_stat", "set_perk_stat_mag", "set_perk_str",
    "set_perk_type", "set_perkbox_title", "set_pickpocket_max", "set_pipboy_available",
    "set_proto_data", "set_pyromaniac_mod", "set_script", "set_selectable_perk", "set_self",
    "set_sfall_arg", "set_sfall_global", "set_sfall_return", "set_shader_float", "set_shader_int",
    "set_shader_mode", "set_shader_texture", "set_shader_vector", "set_skill_max", "set_stat_max",
    "set_stat_min", "set_swiftlearner_mod", "set_target_knockback", "set_unspent_ap_bonus",
    "set_unspent_ap_perk_bonus", "set_viewport_x", "set_viewport_y", "set_weapon_ammo_count",
    "set_weapon_ammo_pid", "set_weapon_knockback", "set_world_map_pos", "set_xp_mod", "setfont",
    "setglobalmousefunc", "sethighlightcolor", "setoneoptpause", "settextcolor", "settextflags",
    "sfall_ver_build", "sfall_ver_major", "sfall_ver_minor", "sfx_build_ambient_name",
    "sfx_build_char_name", "sfx_build_interface_name", "sfx_build_item_name", "sfx_build_open_name",
    "sfx_build_scenery_name", "sfx_build_weapon_name", "show_iface_tag", "show_real_perks",
    "showmouse", "showwin", "sin", "skill_contest", "sneak_success", "sounddelete", "soundpause",
    "soundplay", "soundresume", "soundrewind", "soundstop", "source_obj", "sprintf", "sqrt",
    "start_gdialog", "stop_game", "stop_sfall_sound", "stopmovie", "string_split", "strlen", "substr",
    "tan", "tap_key", "target_obj", "temp_array", "terminate_combat", "tile_contains_obj_pid",
    "tile_contains_pid_obj", "tile_distance", "tile_distance_objs", "tile_get_objs",
    "tile_in_tile_rect", "tile_is_visible", "tile_light", "tile_num", "tile_num_in_direction",
    "tile_under_cursor", "toggle_active_hand", "tokenize", "town_map", "turn_off_objs_in_area",
    "turn_on_objs_in_area", "typeof", "use_obj", "use_obj_on_obj", "using_skill", "wield_obj_critter",
    "wm_area_set_pos", "world_map", "write_String", "write_byte", "write_int", "write_short"
};

// The built-ins that take no argument: only these read as a value where a bare name stands (a
// text's ${name}); the others need their arguments, so a bare name of one does not compile.
const char* const kValueBuiltins[] = {
    "action_being_used", "active_hand", "available_global_script_types", "combat_difficulty",
    "combat_is_initialized", "cur_map_index", "days_since_visited", "difficulty_level", "dude_obj",
    "eax_available", "fixed_param", "game_loaded", "game_time", "game_time_hour",
    "game_time_in_seconds", "game_ui_is_disabled", "gdialog_get_barter_mod", "get_attack_type",
    "get_available_skill_points", "get_day", "get_game_mode", "get_light_level", "get_month",
    "get_mouse_buttons", "get_mouse_x", "get_mouse_y", "get_perk_owed", "get_screen_height",
    "get_screen_width", "get_sfall_arg", "get_sfall_args", "get_shader_version",
    "get_unspent_ap_bonus", "get_unspent_ap_perk_bonus", "get_uptime", "get_viewport_x",
    "get_viewport_y", "get_window_under_mouse", "get_world_map_x_pos", "get_world_map_y_pos",
    "get_year", "graphics_funcs_available", "in_world_map", "init_hook", "input_funcs_available",
    "modified_ini", "nb_create_char", "obj_being_used_with", "running_burning_guy", "saygetlastpos",
    "script_action", "self_obj", "sfall_ver_build", "sfall_ver_major", "sfall_ver_minor",
    "sneak_success", "source_obj", "target_obj", "tile_under_cursor",
};

bool IsIdentifierChar(char c) {
  const uint8_t b = static_cast<uint8_t>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_';
}

bool IsIdentifier(std::string_view text) {
  for (char c : text)
    if (!IsIdentifierChar(c)) return false;
  return true;
}

// Spellings of the language's words other than their own lower case that the script meets: the
// writer's fixed lines and the maintained headers' macros write them so. A macro of the dialogue
// with one of these names would replace them.
const char* const kScriptSpellings[] = {
    "gSay_Start", "gSay_End", "gSay_Reply", "gSay_Message", "gSay_Option", "giQ_Option",
    "BWAND", "BWOR", "BWXOR", "BWNOT", "TRUE", "FALSE", "Call", "Random", "Elevation", "GAME_TIME_IN_SECONDS",
};

const char kReservedWord[] = "a reserved word of the script language";
const char kBuiltinProcedure[] = "a built-in procedure of the script language";
const char kTemplateMacro[] = "macro";

// The words above by their key, with what each is.
const std::unordered_map<std::string, TScriptNames::TOwner>& LanguageWords() {
  static const std::unordered_map<std::string, TScriptNames::TOwner> words = [] {
    std::unordered_map<std::string, TScriptNames::TOwner> table;
    const auto add = [&table](const char* word, const char* what) {
      table.try_emplace(ScriptNameKey(word), TScriptNames::TOwner{what, word, word, false});
    };
    for (const char* word : kKeywords) add(word, kReservedWord);
    for (const char* word : kBuiltins) add(word, kBuiltinProcedure);
    return table;
  }();
  return words;
}

// The words of the language as the script writes them, with case: their own spelling in the
// lists above and the spellings the script meets besides.
const std::unordered_set<std::string>& LanguageSpellings() {
  static const std::unordered_set<std::string> spellings = [] {
    std::unordered_set<std::string> set;
    for (const char* word : kKeywords) set.insert(word);
    for (const char* word : kBuiltins) set.insert(word);
    for (const char* word : kScriptSpellings) set.insert(word);
    return set;
  }();
  return spellings;
}

const std::unordered_set<std::string>& ValueBuiltinKeys() {
  static const std::unordered_set<std::string> keys = [] {
    std::unordered_set<std::string> set;
    for (const char* word : kValueBuiltins) set.insert(ScriptNameKey(word));
    return set;
  }();
  return keys;
}

// "the node "Re fuse"", with the script name after it when that differs.
std::string Described(std::string_view what, std::string_view name, const std::string& scriptName) {
  std::string text = std::string(what) + " \"" + std::string(name) + "\"";
  if (scriptName != name) text += " (" + scriptName + " in the script)";
  return text;
}

bool IsNameByte(char c) { return IsIdentifierChar(c) || static_cast<uint8_t>(c) > 127; }

// Walks script code as its readers do as far as names go: strings and comments hold none. Calls
// word for every word (a name or a number) with the position after it.
template <class Word>
void ForEachCodeWord(std::string_view code, Word word) {
  for (size_t i = 0; i < code.size();) {
    const char c = code[i];
    const char next = i + 1 < code.size() ? code[i + 1] : '\0';
    if (c == '"') {
      for (++i; i < code.size() && code[i] != '"'; ++i)
        if (code[i] == '\\') ++i;
      ++i;
    } else if (c == '/' && next == '*') {
      const size_t end = code.find("*/", i + 2);
      i = end == std::string_view::npos ? code.size() : end + 2;
    } else if (c == '/' && next == '/') {
      const size_t end = code.find_first_of("\r\n", i);
      i = end == std::string_view::npos ? code.size() : end;
    } else if (IsNameByte(c)) {
      size_t end = i;
      while (end < code.size() && IsNameByte(code[end])) ++end;
      word(i, end);
      i = end;
    } else {
      ++i;
    }
  }
}

}  // namespace

std::string ScriptIdentifier(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (!IsIdentifierChar(c)) c = '_';
  return out;
}

std::string ScriptNameKey(std::string_view name) {
  // ScriptIdentifier and then small letters, in one pass: every name and call of a dialogue is
  // looked up by its key.
  std::string key(name);
  for (char& c : key) {
    if (!IsIdentifierChar(c))
      c = '_';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

bool CodeUsesName(std::string_view code, std::string_view key) {
  for (size_t i = 0; i < code.size();) {
    if (!IsIdentifierChar(code[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < code.size() && IsIdentifierChar(code[end])) ++end;
    if (ScriptNameKey(code.substr(i, end - i)) == key) return true;
    i = end;
  }
  return false;
}

bool CodeHoldsSpelling(std::string_view code, std::string_view spelling) {
  if (spelling.empty()) return false;
  bool found = false;
  ForEachCodeWord(code, [&](size_t i, size_t) {
    // A spelling may hold other characters (a blank), so it is looked for from each word on.
    if (!found && code.compare(i, spelling.size(), spelling) == 0 &&
        (i + spelling.size() >= code.size() || !IsNameByte(code[i + spelling.size()])))
      found = true;
  });
  return found;
}

std::string_view FirstHighLetterWord(std::string_view code) {
  std::string_view found;
  ForEachCodeWord(code, [&](size_t i, size_t end) {
    if (!found.empty()) return;
    for (size_t k = i; k < end; ++k)
      if (static_cast<uint8_t>(code[k]) > 127) {
        found = code.substr(i, end - i);
        return;
      }
  });
  return found;
}

std::string_view LinkTargetProcedure(std::string_view target) {
  if (target == "done") return kDoneProcedure;
  if (target == "combat") return kCombatProcedure;
  return target;
}

void TScriptNames::AddTemplateNames(std::string_view t) {
  // Reads the template as the script compiler's tokens, as far as names go: a name that follows
  // "procedure" (anywhere), "variable" (outside a procedure) or "#define" is one of its own.
  ForgetFaults();
  enum { kNone, kProcedure, kVariable } expect = kNone;
  int32_t depth = 0;  // begin ... end nesting: variables inside a procedure are its own
  const auto add = [this](std::string_view word, const char* what) {
    names_.try_emplace(ScriptNameKey(word), TOwner{what, std::string(word), std::string(word), false});
  };
  // A macro is the preprocessor's and goes by case.
  const auto addMacro = [this](std::string_view word) {
    macros_.try_emplace(std::string(word), TOwner{kTemplateMacro, std::string(word), std::string(word), false});
  };
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    const char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (c == '/' && next == '*') {
      const size_t end = t.find("*/", i + 2);
      i = end == std::string_view::npos ? t.size() : end + 2;
    } else if (c == '/' && next == '/') {
      const size_t end = t.find_first_of("\r\n", i);
      i = end == std::string_view::npos ? t.size() : end;
    } else if (c == '"') {
      for (++i; i < t.size() && t[i] != '"' && t[i] != '\r' && t[i] != '\n'; ++i)
        if (t[i] == '\\') ++i;
      ++i;
      expect = kNone;
    } else if (c == '#' && next != '#') {
      size_t j = i + 1;
      while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
      if (t.compare(j, 6, "define") == 0 && j + 6 < t.size() && (t[j + 6] == ' ' || t[j + 6] == '\t')) {
        j += 6;
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
        size_t end = j;
        while (end < t.size() && IsIdentifierChar(t[end])) ++end;
        if (end > j && (end == t.size() || t[end] != '#')) addMacro(t.substr(j, end - j));
        i = j;
      } else {
        i = j;
      }
      expect = kNone;
    } else if (IsIdentifierChar(c)) {
      size_t end = i;
      while (end < t.size() && IsIdentifierChar(t[end])) ++end;
      const std::string_view word = t.substr(i, end - i);
      // Beside a "##" the word is part of a placeholder's result, not a name of the template.
      const bool placeholder = (i > 0 && t[i - 1] == '#') || (end < t.size() && t[end] == '#');
      if (!placeholder) templateWords_.emplace(word);
      const std::string lower = platform::LowerCase(word);
      if (expect != kNone && !placeholder) {
        if (expect == kProcedure || depth == 0) add(word, expect == kProcedure ? "procedure" : "variable");
        expect = kNone;
      } else if (lower == "procedure") {
        expect = kProcedure;
      } else if (lower == "variable") {
        expect = kVariable;
      } else {
        if (lower == "begin") ++depth;
        if (lower == "end" && depth > 0) --depth;
        expect = kNone;
      }
      i = end;
    } else {
      if (static_cast<uint8_t>(c) > ' ') expect = kNone;
      ++i;
    }
  }
}

void TScriptNames::AddTemplateFile(const std::string& path) {
  std::string text;
  try {
    text = platform::ReadFileBytes(path);
  } catch (const platform::FileError&) {
    return;  // the writer reports a template it cannot read when it loads it
  }
  AddTemplateNames(text);
}

void TScriptNames::RefuseMacroOver(const TOwner& name, const TOwner& macro) const {
  throw platform::TextError("The " + Described(name.What, name.Name, name.ScriptName) +
                            " cannot be a name in the script: the " +
                            Described(macro.What, macro.Name, macro.ScriptName) +
                            " is a macro of that name, which the preprocessor puts in its place.");
}

void TScriptNames::AddName(std::string_view what, std::string_view name, const std::string& scriptName,
                           bool macro) {
  if (name.empty() || scriptName.empty()) return;
  ForgetFaults();
  TOwner added{std::string(what), std::string(name), scriptName, true};
  const auto cannot = [&](const std::string& why) {
    throw platform::TextError("The " + Described(what, name, scriptName) + " cannot be a name in the script: " + why);
  };
  const auto oneName = [&](const TOwner& owner) {
    std::string text = "The " + Described(owner.What, owner.Name, owner.ScriptName) + " and the " +
                       Described(what, name, scriptName) + " are one name in the script";
    if (!macro)
      text += ", which takes only A-Z, a-z, 0-9 and _ in names and does not tell case apart";
    else if (owner.Name != name)
      text += ", which takes only A-Z, a-z, 0-9 and _ in names";
    throw platform::TextError(text + ".");
  };
  const std::string key = ScriptNameKey(scriptName);
  // The preprocessor first, which goes by case: BARTER is a macro, Barter is not. A bare name
  // leaves a function-like macro alone; a definition of the name does not.
  const THeaderMacros::TMacro* header = headerMacros_.Find(scriptName);
  if (header && (macro || !header->FunctionLike))
    cannot(scriptName + " is a macro of " + header->Source +
           (macro ? ", which the script's definition would replace." : ", which the preprocessor puts in its place."));
  if (const auto other = macros_.find(scriptName); other != macros_.end()) {
    if (!other->second.FromDialogue) cannot("the script template defines the macro " + scriptName + " itself.");
    if (macro) oneName(other->second);
    RefuseMacroOver(added, other->second);
  }
  if (macro) {
    // A name of the compiler's with this very spelling would be replaced by the macro's value.
    if (const auto other = names_.find(key); other != names_.end() && other->second.ScriptName == scriptName) {
      if (!other->second.FromDialogue)
        cannot("the script template defines the " + other->second.What + " " + scriptName + " itself.");
      RefuseMacroOver(other->second, added);
    }
    if (LanguageSpellings().count(scriptName)) {
      const auto word = LanguageWords().find(key);
      cannot(scriptName + " is " + (word != LanguageWords().end() ? word->second.What : std::string(kBuiltinProcedure)) +
             ", which the definition would replace wherever the script uses it.");
    }
    if (templateWords_.count(scriptName))
      cannot("the script template uses " + scriptName + ", which the definition would replace.");
    macros_.emplace(scriptName, std::move(added));
    return;
  }
  // Then the compiler, which does not.
  const auto word = LanguageWords().find(key);
  if (word != LanguageWords().end()) cannot(word->second.Name + " is " + word->second.What + ".");
  const auto [at, isNew] = names_.try_emplace(key, std::move(added));
  if (isNew) return;
  const TOwner& owner = at->second;
  if (!owner.FromDialogue) cannot("the script template defines the " + owner.What + " " + owner.Name + " itself.");
  oneName(owner);
}

const TScriptNames::TOwner* TScriptNames::Find(std::string_view scriptName) const {
  const std::string key = ScriptNameKey(scriptName);
  const auto name = names_.find(key);
  if (name != names_.end()) return &name->second;
  const auto word = LanguageWords().find(key);
  return word != LanguageWords().end() ? &word->second : nullptr;
}

bool TScriptNames::IsProcedure(std::string_view scriptName) const {
  static const std::string kDoneKey = ScriptNameKey(kDoneProcedure);
  static const std::string kCombatKey = ScriptNameKey(kCombatProcedure);
  const std::string key = ScriptNameKey(scriptName);
  if (key == kDoneKey || key == kCombatKey) return true;
  const auto name = names_.find(key);
  if (name == names_.end()) return false;
  // A macro of that very spelling would stand in the call's place.
  if (macros_.count(scriptName)) return false;
  if (const THeaderMacros::TMacro* header = headerMacros_.Find(scriptName); header && !header->FunctionLike)
    return false;
  const std::string& what = name->second.What;
  return what == "procedure" || (name->second.FromDialogue && (what == "node" || what == "float node" || what == "skill check"));
}

namespace {

std::string NothingDefines(std::string_view name) {
  return std::string(name) +
         " is no name of the dialogue or the script template, no macro of the headers and no built-in of the "
         "script language";
}

std::string TakesArguments(std::string_view name) {
  return std::string(name) + " is a built-in procedure of the script language that takes arguments";
}

}  // namespace

const std::string& TScriptNames::CachedFault(std::string_view name, TFaultKind kind) const {
  auto at = faults_.find(name);
  if (at == faults_.end()) at = faults_.try_emplace(std::string(name)).first;
  std::optional<std::string>& fault = at->second.ByKind[kind];
  if (!fault) fault = kind == kValueName ? WorkOutValueFault(name) : WorkOutNameFault(name, kind == kCalledName);
  return *fault;
}

std::string TScriptNames::ValueFault(std::string_view scriptName) const { return CachedFault(scriptName, kValueName); }

std::string TScriptNames::NameFault(std::string_view name, bool call) const {
  return CachedFault(name, call ? kCalledName : kBareName);
}

std::string TScriptNames::WorkOutValueFault(std::string_view scriptName) const {
  // An object-like macro stands for its value; the preprocessor matches it with case. The
  // dialogue's own macros (a timed event, a local variable's number) are no values to show.
  const THeaderMacros::TMacro* header = headerMacros_.Find(scriptName);
  if (header && !header->FunctionLike) return "";
  if (const auto macro = macros_.find(scriptName); macro != macros_.end()) {
    if (!macro->second.FromDialogue || macro->second.What == "macro of the code") return "";
    return std::string(scriptName) + " is the " + macro->second.What + " \"" + macro->second.Name +
           "\", whose number is no value to show";
  }
  const TOwner* owner = Find(scriptName);
  if (!owner) return NothingDefines(scriptName) + " that takes no argument";
  const std::string key = ScriptNameKey(scriptName);
  if (owner->FromDialogue) {
    if (owner->What == "variable") return "";
    return std::string(scriptName) + " is the " + owner->What + " \"" + owner->Name + "\", which is no value";
  }
  if (owner->What == kBuiltinProcedure) return ValueBuiltinKeys().count(key) ? "" : TakesArguments(scriptName);
  if (owner->What == "procedure" || owner->What == kReservedWord)
    return std::string(scriptName) + " is " + (owner->What == kReservedWord ? owner->What : "a procedure of the script template") +
           ", which is no value";
  return "";
}

std::string TScriptNames::WorkOutNameFault(std::string_view name, bool call) const {
  if (const THeaderMacros::TMacro* header = headerMacros_.Find(name); header && (call || !header->FunctionLike))
    return "";
  if (macros_.count(name)) return "";
  const std::string key = ScriptNameKey(name);
  if (const auto word = LanguageWords().find(key); word != LanguageWords().end()) {
    if (word->second.What != kBuiltinProcedure || call || ValueBuiltinKeys().count(key)) return "";
    return TakesArguments(name) + ": it cannot stand without them";
  }
  if (names_.count(key)) return "";
  return NothingDefines(name);
}

std::string TScriptNames::CodeNameFault(std::string_view code) const {
  std::string fault;
  ForEachCodeWord(code, [&](size_t i, size_t end) {
    if (!fault.empty() || IsDigit(static_cast<uint8_t>(code[i]))) return;
    size_t after = end;
    while (after < code.size() && (code[after] == ' ' || code[after] == '\t')) ++after;
    // A word of identifier letters is its own script identifier, as nearly every word is.
    const std::string_view word = code.substr(i, end - i);
    const TFaultKind kind = after < code.size() && code[after] == '(' ? kCalledName : kBareName;
    const std::string& found = IsIdentifier(word) ? CachedFault(word, kind) : CachedFault(ScriptIdentifier(word), kind);
    if (!found.empty()) fault = found;
  });
  return fault;
}

void TScriptNames::AddVariable(std::string_view name, bool local) {
  // A local variable is known to the script only as the macro of its number.
  if (local)
    AddName("local variable", name, "LVAR_" + ScriptIdentifier(name), true);
  else
    Add("variable", name);
}

void TScriptNames::AddCodeMacros(std::string_view code) {
  ForgetFaults();
  // Only "#define" at the start of a line: the code's own lines become lines of the script.
  for (size_t at = code.find("#define"); at != std::string_view::npos; at = code.find("#define", at + 7)) {
    size_t line = at;
    while (line > 0 && (code[line - 1] == ' ' || code[line - 1] == '\t')) --line;
    if (line > 0 && code[line - 1] != '\n' && code[line - 1] != '\r') continue;
    size_t j = at + 7;
    if (j >= code.size() || (code[j] != ' ' && code[j] != '\t')) continue;
    while (j < code.size() && (code[j] == ' ' || code[j] == '\t')) ++j;
    size_t end = j;
    while (end < code.size() && IsIdentifierChar(code[end])) ++end;
    if (end > j) {
      const std::string macro(code.substr(j, end - j));
      macros_.try_emplace(macro, TOwner{"macro of the code", macro, macro, true});
    }
  }
}

namespace {

void CheckModelNames(const TDdfModel& Model, TScriptNames& names) {
  names.Reserve(Model.DdfNodes.size() + Model.DdfSkillChecks.size() + Model.DdfNewProcs.size() +
                Model.DdfVariables.size());
  for (const dialoguenode& node : Model.DdfNodes) names.Add(node.IsRandomFloats ? "float node" : "node", node.Name);
  for (const skillcheck& check : Model.DdfSkillChecks) names.Add("skill check", check.Name);
  for (const custom_code& proc : Model.DdfNewProcs) names.Add("procedure", proc.Name);
  for (const TVariable& v : Model.DdfVariables) names.AddVariable(v.Name, v.Kind == vkLocal);
  for (const timed_event& e : Model.DdfTimedEvents) names.AddMacro("timed event", e.Name);
  for (const dialoguenode& node : Model.DdfNodes) names.AddCodeMacros(node.CustomCode);
  for (const custom_code& proc : Model.DdfNewProcs) names.AddCodeMacros(proc.Code);
  for (const timed_event& e : Model.DdfTimedEvents)
    for (const std::string& line : e.Code) names.AddCodeMacros(line);
}

}  // namespace

TScriptNames CheckScriptNames(const TDdfModel& Model, std::string_view templateText, THeaderMacros macros) {
  TScriptNames names;
  names.AddTemplateNames(templateText);
  names.UseHeaderMacros(std::move(macros));
  CheckModelNames(Model, names);
  return names;
}

TScriptNames CheckScriptNames(const TDdfModel& Model, THeaderMacros macros) {
  TScriptNames names;
  names.AddTemplateFile(Model.DdfScriptTemplate);
  names.UseHeaderMacros(std::move(macros));
  CheckModelNames(Model, names);
  return names;
}

namespace {

bool HasHighBytes(std::string_view text) {
  // Eight bytes at a time: the fields of a large dialogue hold megabytes of them, nearly always
  // without one.
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  size_t i = 0;
  uint64_t any = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<uint8_t>(text[i]);
  return (any & kHighs) != 0;
}


// Calls name for every field of the model that holds a script name and expression for every
// message expression (numbers, "mstr(...)", "+" and the names of variables).
template <class Model, class Name, class Expression>
void ForEachScriptName(Model& m, Name name, Expression expression) {
  name(m.DdfScriptID);
  for (auto& node : m.DdfNodes) {
    name(node.Name);
    expression(node.NPCMessage);
    expression(node.FemaleMessage);
    for (auto& option : node.Options) {
      name(option.LinkTo);
      expression(option.Message);
    }
  }
  for (auto& entry : m.DdfStartNodes) name(entry.TargetNode);
  for (auto& check : m.DdfSkillChecks) {
    name(check.Name);
    name(check.SuccessNode);
    name(check.FailureNode);
  }
  for (auto& proc : m.DdfNewProcs) name(proc.Name);
  for (auto& v : m.DdfVariables) name(v.Name);
  for (auto& e : m.DdfTimedEvents) name(e.Name);
}

}  // namespace

namespace {

// The position of the first '+' of text from `from` on, text.size() for none: eight bytes at a
// time where the bytes of a word are in memory order.
size_t FindPlus(std::string_view text, size_t from) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kPluses = 0x2B2B2B2B2B2B2B2Bull;
    for (; from + 8 <= text.size(); from += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + from, sizeof word);
      const uint64_t other = word ^ kPluses;  // 0 where a byte is '+'
      // The high bit of exactly each byte that is 0.
      if (const uint64_t hits = ~(((other & kLow7) + kLow7) | other | kLow7))
        return from + static_cast<size_t>(std::countr_zero(hits) >> 3);
    }
  }
  for (; from < text.size(); ++from)
    if (text[from] == '+') return from;
  return text.size();
}

// The pieces of a message expression that name a variable: what stands between the "+" and is
// neither a number nor "mstr(...)". Every message expression of a large dialogue goes through
// here.
template <class Piece>
void ForEachVariablePiece(std::string_view expression, Piece piece) {
  for (size_t from = 0; from <= expression.size();) {
    const size_t end = FindPlus(expression, from);
    const std::string_view text(expression.data() + from, end - from);
    if (!text.empty() && !IsDigit(static_cast<uint8_t>(text[0])) &&
        !(text.size() >= 5 && std::memcmp(text.data(), "mstr(", 5) == 0))
      piece(from, text);
    from = end + 1;
  }
}

}  // namespace

std::optional<TDdfModel> WithScriptIdentifiers(const TDdfModel& Model) {
  // A DDF identifier holds only ASCII letters, digits, '_' and the scanners' letters above 127:
  // a model without bytes above 127 in these fields has script identifiers already.
  // A local variable is known to the script only as the number of its macro: a text that joins
  // it reads its value, local_var(LVAR_name), with the name as the variable declares it.
  // A text names the variable of its exact spelling, as the preprocessor reads LVAR_ + name.
  TNameMap<std::string> locals;  // by the variable's script name
  std::array<bool, 256> localStarts{};  // the first letters of their script names
  for (const TVariable& v : Model.DdfVariables) {
    if (v.Kind != vkLocal) continue;
    const std::string name = ScriptIdentifier(v.Name);
    if (!name.empty()) localStarts[static_cast<uint8_t>(name[0])] = true;
    locals.try_emplace(name, name);
  }
  const auto namesLocal = [&](std::string_view piece) {
    if (!localStarts[static_cast<uint8_t>(IsIdentifierChar(piece[0]) ? piece[0] : '_')]) return false;
    return IsIdentifier(piece) ? locals.count(piece) != 0 : locals.count(ScriptIdentifier(piece)) != 0;
  };
  bool needed = false;
  const auto look = [&needed](const std::string& text) { needed = needed || HasHighBytes(text); };
  ForEachScriptName(Model, look, [&](const std::string& expression) {
    look(expression);
    if (!needed && !locals.empty())
      ForEachVariablePiece(expression, [&](size_t, std::string_view piece) { needed = needed || namesLocal(piece); });
  });
  if (!needed) return std::nullopt;
  std::optional<TDdfModel> renamed(Model);
  ForEachScriptName(
      *renamed, [](std::string& name) { name = ScriptIdentifier(name); },
      [&](std::string& expression) {
        // Every byte above 127 in an expression belongs to a variable's name.
        for (char& c : expression)
          if (static_cast<uint8_t>(c) > 127) c = '_';
        if (locals.empty()) return;
        std::string read;
        size_t copied = 0;
        ForEachVariablePiece(expression, [&](size_t at, std::string_view piece) {
          const auto local = locals.find(piece);
          if (local == locals.end()) return;
          read.append(expression, copied, at - copied);
          read += "local_var(LVAR_" + local->second + ")";
          copied = at + piece.size();
        });
        if (copied == 0) return;
        read.append(expression, copied);
        expression = std::move(read);
      });
  return renamed;
}

}  // namespace ddf
