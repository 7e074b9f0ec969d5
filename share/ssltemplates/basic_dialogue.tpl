/*
   ##NAME## (##LOCATION##)
   ##DESCRIPTION##

   Dialogue script ##SCRNUM##, written by zormake on ##CREATIONDATE##.
   Its texts are in the message file of the same name.
*/

#define SCRIPT_REALNAME "##SCRNUM##"
#include "##HEADERS_PATH##/define.h"
#include "##HEADERS_PATH##/scripts.h"

/* A new dialogue's script has no number until it is registered: say so before the compiler
   stops at an undefined name somewhere in the middle of the script. */
#ifndef SCRIPT_##SCRNUM##
#error "SCRIPT_##SCRNUM## is not defined: add the line  #define SCRIPT_##SCRNUM## (<number>)  with this script's number to scripts.h"
#endif

#define NAME                    SCRIPT_##SCRNUM##

#include "##HEADERS_PATH##/command.h"

/* The skill and stat names that zormake and older dialogues use, for header sets that have
   only the newer ones, and the other way round. */
#if !defined(SKILL_CONVERSANT) && defined(SKILL_SPEECH)
#define SKILL_CONVERSANT        SKILL_SPEECH
#endif
#if !defined(SKILL_SPEECH) && defined(SKILL_CONVERSANT)
#define SKILL_SPEECH            SKILL_CONVERSANT
#endif
#if !defined(STAT_max_hit_points) && defined(STAT_max_hp)
#define STAT_max_hit_points     STAT_max_hp
#endif
#if !defined(STAT_max_hp) && defined(STAT_max_hit_points)
#define STAT_max_hp             STAT_max_hit_points
#endif

/* The player's name, which the dialogue texts use, for header sets that lack it. */
#ifndef dude_name
#define dude_name               obj_name(dude_obj)
#endif

/* Local variables 0 to 7 belong to this template; the dialogue's own start at 8. */
#define LVAR_Herebefore         (0)
#define LVAR_Hostile            (1)

/* Timed events */
##TIMED_EVENT_DEFINES##
/* Variables of the dialogue */
##VARIABLES##
procedure start;
procedure map_enter_p_proc;
procedure look_at_p_proc;
procedure description_p_proc;
procedure talk_p_proc;
procedure timed_event_p_proc;

/* The targets "combat" and "done" of the dialogue */
procedure Node998;
procedure Node999;

/* Dialogue nodes */
##NODEHEADERS##
/* Skill checks */
##SKILLCHECKHEADERS##
/* Procedures of the dialogue */
##CUSTOMPROCHEADERS##
procedure start begin
end

/* The first timed event starts whenever the map is entered. */
procedure map_enter_p_proc begin
   ##FIRST_TIMED_EVENT##
end

procedure look_at_p_proc begin
   if (local_var(LVAR_Herebefore) == 0) then
      display_msg(mstr(100));
   else
      display_msg(mstr(101));
end

procedure description_p_proc begin
   display_msg(mstr(102));
end

procedure talk_p_proc begin
##LOCALVARDEBUG##
##TALKPROCCODE##
end

procedure timed_event_p_proc begin
##TIMED_EVENT_CODE##
end

/* Combat: the dialogue ends and the critter remembers that it was attacked. */
procedure Node998 begin
   set_local_var(LVAR_Hostile, 1);
end

/* Done: the dialogue ends. */
procedure Node999 begin
end

##SKILLCHECKPROCS##
##CUSTOMPROCS##
##NODEPROCS##
