/* ##NAME## at ##LOCATION## -- ##NAME## only once
   ##DESCRIPTION##
   made ##CREATIONDATE## */
#define SCRIPT_REALNAME "##SCRNUM##"
#include "##HEADERS_PATH##/define.h"
#include "##HEADERS_PATH##/scripts.h"
#define NAME SCRIPT_##SCRNUM##
#include "##HEADERS_PATH##/command.h"
#ifndef SKILL_CONVERSANT
#define SKILL_CONVERSANT SKILL_SPEECH
#endif
#define dude_name obj_name(dude_obj)
#define PID_CAPS (41)
##TIMED_EVENT_DEFINES##
#define LVAR_Herebefore (0)
##VARIABLES##
procedure start;
procedure talk_p_proc;
procedure timed_event_p_proc;
procedure Node998;
procedure Node999;
##NODEHEADERS##
##SKILLCHECKHEADERS##
##CUSTOMPROCHEADERS##

procedure start begin
   ##FIRST_TIMED_EVENT##
end

procedure talk_p_proc begin
##LOCALVARDEBUG##
##TALKPROCCODE##
end

procedure timed_event_p_proc begin
##TIMED_EVENT_CODE##
end

/* skill checks once more below: ##SKILLCHECKPROCS## */
##SKILLCHECKPROCS##
##CUSTOMPROCS##
procedure Node998 begin
end
procedure Node999 begin
end
##NODEPROCS##
/* still here: ##LOCALVARDEBUG## ##VARIABLES## */
