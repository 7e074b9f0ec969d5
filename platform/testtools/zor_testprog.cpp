// A small program for the tests of RunProcess, the same on every system, so that one table of
// cases checks what a started program receives:
//   zor_testprog args OUT A...   writes each argument A on a line of its own, in brackets, to OUT
//   zor_testprog exit N          ends with exit code N
//   zor_testprog pwd OUT         writes the folder it runs in to OUT
//   zor_testprog show OUT        writes how it was asked to show its window (Windows; "-" elsewhere)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool WriteOut(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string ShowState() {
#ifdef _WIN32
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoA(&startup);
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return "default";
  return startup.wShowWindow == SW_HIDE ? "hidden" : "shown " + std::to_string(startup.wShowWindow);
#else
  return "-";
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  const std::string command = argv[1];
  if (command == "exit") return std::atoi(argv[2]);
  std::string text;
  if (command == "args") {
    for (int i = 3; i < argc; ++i) text += std::string("[") + argv[i] + "]\n";
  } else if (command == "pwd") {
    text = std::filesystem::current_path().string() + "\n";
  } else if (command == "show") {
    text = ShowState() + "\n";
  } else {
    return 101;
  }
  return WriteOut(argv[2], text) ? 0 : 102;
}
