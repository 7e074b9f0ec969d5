#pragma once
// Windows only: windows.h for the _win.cpp files, without the macros that would rename functions
// of ours (DeleteFile, MoveFile, ...) or clash with the standard library (min, max).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef DeleteFile
#undef MoveFile
#undef GetFileInfo
#undef ERROR
