// Test stand-in of the script compiler library. CompileFile writes "temp.int" in the current
// folder: the line "compiled" and then the input. Markers in the input:
//   "#standin-compile-error"  fail; GetLastErrorMessage then returns "line 3: standin error"
//   "#standin-compile-silent" report success but write nothing
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/callconv.h"

namespace {
std::string last_error;
}

#ifndef ZOR_STANDIN_WITHOUT_COMPILEFILE
ZOR_EXPORT int32_t ZOR_STDCALL CompileFile(const char* fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    last_error = std::string("cannot open ") + fileName;
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().find("#standin-compile-error") != std::string::npos) {
    last_error = "line 3: standin error";
    return 1;
  }
  if (text.str().find("#standin-compile-silent") != std::string::npos) return 0;
  std::ofstream out("temp.int", std::ios::binary);
  out << "compiled\n" << text.str();
  return out ? 0 : 1;
}
#endif

ZOR_EXPORT const char* ZOR_STDCALL GetLastErrorMessage() {
  return last_error.c_str();
}
