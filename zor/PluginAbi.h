#pragma once
// What the host and its plug-ins agree on at the library boundary: the calling convention of every
// exported function and entry point, and how such a function is exported by name.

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
