// Test stand-in of the preprocessor: "WCC.EXE /P <script> /pc /fo=<out>" copies the script to
// <out>. A script holding "#standin-preprocess-fail" makes it end with exit code 2 and write
// nothing; any other command line ends it with exit code 64, a script argument that starts with
// '-' included (an option to a real preprocessor).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "/P") != 0 || std::strcmp(argv[3], "/pc") != 0 ||
      std::strncmp(argv[4], "/fo=", 4) != 0 || argv[2][0] == '-') {
    std::fprintf(stderr, "usage: WCC.EXE /P script /pc /fo=output\n");
    return 64;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().find("#standin-preprocess-fail") != std::string::npos) return 2;
  std::ofstream out(argv[4] + 4, std::ios::binary);
  out << text.str();
  return out ? 0 : 1;
}
