/* ##NAME## at ##LOCATION## -- ##NAME## only once
   ##DESCRIPTION##
   made ##CREATIONDATE## */
#define SCRIPT_REALNAME "##SCRNUM##"
#include "##HEADERS_PATH##/define.h"
#define NAME SCRIPT_##SCRNUM##
##VARIABLES##
procedure start;
procedure talk_p_proc;
procedure Node998;
procedure Node999;
##NODEHEADERS##

procedure talk_p_proc begin
##TALKPROCCODE##
end

procedure Node998 begin
end
procedure Node999 begin
end
##NODEPROCS##
// not filled here: ##SKILLCHECKPROCS## ##TIMED_EVENT_CODE##
