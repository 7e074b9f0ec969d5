// A small program for the tests of RunProcess, the same on every system, so that one table of
// cases checks what a started program receives:
//   zor_testprog args OUT A...   writes each argument A on a line of its own, in brackets, to OUT
//   zor_testprog exit N          ends with exit code N
//   zor_testprog pwd OUT         writes the folder it runs in to OUT
//   zor_testprog show OUT        writes how it was asked to show its window (Windows; "-" elsewhere)
//   zor_testprog lock LOCK OUT MS  holds the lock file LOCK, writes "held" to OUT, waits MS
//                                milliseconds, writes "done" to OUT and releases the lock
//   zor_testprog die LOCK OUT    holds the lock file LOCK, writes "held" to OUT and ends at once
//                                with exit code 9, releasing nothing itself (as a killed run)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <chrono>
#include <thread>

#include "platform/filelock.h"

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
  if ((command == "lock" && argc == 5) || (command == "die" && argc == 4)) {
    platform::FileLock lock(argv[2]);
    if (!WriteOut(argv[3], "held")) return 102;
    if (command == "die") std::_Exit(9);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));
    return WriteOut(argv[3], "done") ? 0 : 102;
  }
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
