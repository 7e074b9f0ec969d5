#pragma once
// How functions cross a library boundary: the calling convention of every exported function and
// plug-in entry point (that of the system's own exports on 32-bit Windows, the default elsewhere),
// and how such a function is exported by name. Everything that needs either takes it from here.

#if defined(_WIN32) && !defined(_WIN64)
#define ZOR_STDCALL __stdcall
#else
#define ZOR_STDCALL
#endif

// On Windows a module exports exactly the plain names of its .def file (cmake: zor_module_def), so
// that the 32-bit names carry no decoration of the calling convention.
#if defined(_WIN32)
#define ZOR_EXPORT extern "C"
#else
#define ZOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif
