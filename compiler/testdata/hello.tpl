/* ##NAME## */
#include "##HEADERS_PATH##/define.h"
#define NAME SCRIPT_##SCRNUM##
##NODEHEADERS##
procedure talk_p_proc begin
##TALKPROCCODE##
end
##NODEPROCS##
