/* ##NAME## */
#include "##HEADERS_PATH##/define.h"
#include "##HEADERS_PATH##/scripts.h"
#define NAME SCRIPT_##SCRNUM##
#include "##HEADERS_PATH##/command.h"
#define dude_name obj_name(dude_obj)
##VARIABLES##
##NODEHEADERS##
##SKILLCHECKHEADERS##
procedure Node998;
procedure Node999;
procedure talk_p_proc begin
##LOCALVARDEBUG##
##TALKPROCCODE##
end
##SKILLCHECKPROCS##
procedure Node998 begin
end
procedure Node999 begin
end
##NODEPROCS##
