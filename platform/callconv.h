#pragma once
// How functions cross a library boundary: the calling convention of every exported function and
// plug-in entry point (that of the system's own exports on 32-bit Windows, the default elsewhere),
// and how such a function is exported by name. Everything that needs either takes it from here.

#if defined(_WIN32) && !defined(_WIN64)
#define ZOR_STDCALL __stdcall
#else
#define ZOR_STDCALL
#endif

#if defined(_WIN32)
#define ZOR_EXPORT extern "C" __declspec(dllexport)
#else
#define ZOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif
