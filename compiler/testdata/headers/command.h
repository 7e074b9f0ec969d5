/* A stand-in of the game's command.h for zormake's script check, written for this project: the
   macros that the generated scripts call, each once, in terms of the script compiler's built-in
   functions. Like the game's own, they use NAME, the number of the script's message file, which
   the script defines. */

#define mstr(x)                 message_str(NAME, x)

#define Reply(x)                gSay_Reply(NAME, x)
#define NOption(x, y, z)        giQ_Option(z, NAME, x, y, NEUTRAL_REACTION)
#define GOption(x, y, z)        giQ_Option(z, NAME, x, y, GOOD_REACTION)
#define BOption(x, y, z)        giQ_Option(z, NAME, x, y, BAD_REACTION)
#define NMessage(x)             gSay_Message(NAME, x, NEUTRAL_REACTION)
#define GMessage(x)             gSay_Message(NAME, x, GOOD_REACTION)
#define BMessage(x)             gSay_Message(NAME, x, BAD_REACTION)

#define floater(x)              float_msg(self_obj, mstr(x), 0)
#define floater_rand(x, y)      float_msg(self_obj, mstr(random(x, y)), 0)

#define dude_is_male            (get_critter_stat(dude_obj, STAT_gender) == GENDER_MALE)
#define dude_is_female          (get_critter_stat(dude_obj, STAT_gender) == GENDER_FEMALE)

#define flush_add_timer_event_sec(who, time, param) add_timer_event(who, game_ticks(time), param)
