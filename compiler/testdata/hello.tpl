/* ##NAME## */
#include "##HEADERS_PATH##/define.h"
#define NAME SCRIPT_##SCRNUM##
##VARIABLES##
##NODEHEADERS##
##SKILLCHECKHEADERS##
procedure talk_p_proc begin
##LOCALVARDEBUG##
##TALKPROCCODE##
end
##SKILLCHECKPROCS##
##NODEPROCS##
