// procbench: zormake as the modder waits for it, a process that starts, reads, compiles, writes
// and exits, against GNU cpp reading the script that the same compile wrote.
//
// For the 1x and 16x DDF texts and ZOR dialogues of zorbench, and a ZOR dialogue heavy with
// options (400 nodes of 500 options each), the program writes the input into a temporary folder
// with an installation of its own, then runs, pair by pair, `zormake <input>` and
// `cpp -P -undef -nostdinc` on the script written, and takes wall time, CPU time and peak memory
// of each child (wait4). It prints medians, fastest and slowest, the ratios, and checks the
// targets, each ratio the median of the pairs' ratios:
//   DDF 16x:     zormake at most 0.8 x cpp's time, peak memory at most 0.88 x cpp's;
//   ZOR 16x:     zormake at most as slow as cpp, peak memory at most cpp's;
//   ZOR options: zormake at most 3 x cpp's time, peak memory at most 50 MB;
//   both 16x:    time(16x)/time(1x) <= 16.
// cpp is the next tool in the chain and reads what zormake wrote, so it is the fair measure of
// memory too: the process's own pages are in both figures. Exit code 1 only when a target is
// missed (or a run fails).
//
//   procbench [runs]      runs per case, at least 7 (default 9)
//   procbench --inputs    only writes the inputs and the installation, and keeps the folder
// With ZOR_PROCBENCH_KEEP set the work folder stays, for profiling a single compile there; with
// ZOR_PROCBENCH_ZORMAKE set, that program is measured instead of the zormake built beside it.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/dialoguegen.h"
#include "platform/files.h"

extern char** environ;

namespace {

struct TRun {
  double Wall = 0;  // seconds
  double Cpu = 0;   // user + system seconds
  double PeakMb = 0;
};

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// Runs argv in the current folder with its output going to /dev/null; the child's own figures.
TRun RunProcess(const std::vector<std::string>& argv, int& exitCode) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  TRun run;
  run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.PeakMb = usage.ru_maxrss / 1024.0;
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return run;
}

struct TStats {
  double Median = 0, Fastest = 0, Slowest = 0;
};

TStats StatsOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  TStats s;
  s.Fastest = v.front();
  s.Slowest = v.back();
  const size_t n = v.size();
  s.Median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return s;
}

struct TCase {
  std::string Name;   // "ddf 16x"
  std::string Input;  // file in the work folder
  std::string Script; // the script source the compile writes
  double InputMb = 0;
  std::vector<TRun> Zormake, Cpp;
};

void Write(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + name);
}

// Writes the text that make gives into the file name, made in a child process of its own; the size
// of the file in MB. A child that procbench starts counts procbench's peak memory as its own (the
// kernel counts the parent's pages until the child's exec), so procbench never holds a large
// input itself.
double WriteFromChild(const std::string& name, const std::function<std::string()>& make) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    int code = 0;
    try {
      Write(name, make());
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("cannot write " + name);
  return std::filesystem::file_size(name) / 1048576.0;
}

// The installation: registry file, install folder, and stub game headers so that the
// preprocessor has every include it is asked for.
void Install(const std::string& work) {
  namespace fs = std::filesystem;
  const std::string install = work + "/install";
  fs::create_directories(install + "/ssltemplates");
  fs::create_directories(work + "/config/zor");
  fs::create_directories(work + "/headers");
  Write(work + "/config/zor/registry.ini",
        "[Software\\ZOR Dialogue Tool]\r\ninstallpath=" + install + "\r\n");
  // The names are checked against the shipped lists of the game's header macros, as in an
  // installation whose HeadersPath is not set: the stub headers below only let cpp read the
  // script.
  Write(install + "/zordlg.ini", "[Global Config]\r\nDefaultSSLPath=.\r\nDefaultMSGPath=.\r\n");
  for (const char* list : {"header-macros.txt", "header-function-macros.txt"})
    Write(install + "/" + list, platform::ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/share/" + list));
  Write(install + "/ssltemplates/templates.cfg",
        "[Basic Dialogue]\r\nfilename=ssltemplates/basic_dialogue.tpl\r\n");
  const std::string tpl =
      platform::ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/share/ssltemplates/basic_dialogue.tpl");
  Write(install + "/ssltemplates/basic_dialogue.tpl", tpl);
  Write("template.tpl", tpl);
  Write(install + "/conditions.ini",
        platform::ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini"));
  Write(work + "/headers/define.h", "");
  Write(work + "/headers/command.h", "");
  Write(work + "/headers/scripts.h", "");
  ::setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
}

// Registers the script's number in the stub scripts.h, as a modder does, so that cpp reads the
// whole script without stopping at the template's #error.
void Register(const std::string& work, const std::string& script) {
  // The template's head holds the check; a large script is not read whole (see WriteFromChild).
  std::ifstream in(script, std::ios::binary);
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  const std::string key = "#ifndef SCRIPT_";
  const size_t at = text.find(key);
  if (at == std::string::npos) return;
  size_t end = at + key.size();
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  std::ofstream out(work + "/headers/scripts.h", std::ios::binary | std::ios::app);
  out << "#define " << text.substr(at + 8, end - at - 8) << " (1)\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  const bool inputsOnly = argc > 1 && std::string(argv[1]) == "--inputs";
  const char* other = std::getenv("ZOR_PROCBENCH_ZORMAKE");
  const std::string zormake = other ? other : ZORMAKE_PROGRAM;
  const int runs = argc > 1 && !inputsOnly ? std::max(7, std::atoi(argv[1])) : 9;
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "procbench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::string work = pattern;
  const fs::path back = fs::current_path();
  fs::current_path(work);
  int code = 0;
  try {
    Install(work);
    std::vector<TCase> cases;
    for (int factor : {1, 16}) {
      bench::TDdfShape shape = bench::DdfShapeForMessages(std::min(65535, 4096 * factor));
      const std::string stem = "ddf" + std::to_string(factor);
      shape.MsgOutputName = stem + ".msg";
      shape.ScrOutputName = stem + ".ssl";
      shape.ScriptTemplate = "template.tpl";
      const double mb = WriteFromChild(stem + ".ddf", [&] { return bench::GenerateDdf(shape); });
      cases.push_back({"ddf " + std::to_string(factor) + "x", stem + ".ddf", stem + ".ssl", mb, {}, {}});
    }
    for (int factor : {1, 16}) {
      const bench::TZorShape shape = bench::ZorShapeForNodes(factor == 16 ? 513 : 32 * factor);
      const std::string stem = "zor" + std::to_string(factor);
      const double mb = WriteFromChild(stem + ".zor", [&] { return bench::GenerateZor(shape); });
      cases.push_back({"zor " + std::to_string(factor) + "x", stem + ".zor", stem + ".ssl", mb, {}, {}});
    }
    {
      // Where a dialogue's size lies in its options: the records of the options and their
      // conditions, not the nodes, make the bulk of what is read, held and written.
      bench::TZorShape shape = bench::ZorShapeForNodes(400);
      shape.OptionsPerNode = 500;
      const double mb = WriteFromChild("zoropts.zor", [&] { return bench::GenerateZor(shape); });
      cases.push_back({"zor opts", "zoropts.zor", "zoropts.ssl", mb, {}, {}});
    }
    if (inputsOnly) {
      fs::current_path(back);
      std::printf("inputs written: %s (XDG_CONFIG_HOME=%s/config)\n", work.c_str(), work.c_str());
      return 0;
    }
    // One compile each first, to have the scripts and register them.
    for (TCase& c : cases) {
      int exit = 0;
      RunProcess({zormake, c.Input}, exit);
      if (exit != 0) throw std::runtime_error("zormake failed on " + c.Input);
      Register(work, c.Script);
    }
    const std::string headers = "-I" + work + "/headers";
    for (int r = 0; r < runs; ++r) {
      for (TCase& c : cases) {
        int exit = 0;
        c.Zormake.push_back(RunProcess({zormake, c.Input}, exit));
        if (exit != 0) throw std::runtime_error("zormake failed on " + c.Input);
        c.Cpp.push_back(RunProcess({"cpp", "-P", "-undef", "-nostdinc", headers, c.Script, "-o", "cpp.out"}, exit));
        if (exit != 0) throw std::runtime_error("cpp failed on " + c.Script);
      }
    }

    std::printf("%d runs each, paired run by run; times in ms, medians [fastest..slowest];\n"
                "time, peak: zormake's over cpp's, median of the pairs\n\n", runs);
    std::printf("%-9s %7s | %-22s %7s %7s | %-22s %7s %7s | %6s %6s\n", "case", "in MB", "zormake wall",
                "cpu", "peak MB", "cpp wall", "cpu", "peak MB", "time", "peak");
    struct TFig { double Ratio, Wall, PeakRatio, PeakMb; };
    std::vector<TFig> figs;
    for (const TCase& c : cases) {
      auto pick = [](const std::vector<TRun>& v, double TRun::*f) {
        std::vector<double> out;
        for (const TRun& r : v) out.push_back(r.*f);
        return StatsOf(out);
      };
      // zormake's figure over cpp's, pair by pair.
      auto paired = [&](double TRun::*f) {
        std::vector<double> ratios;
        for (int r = 0; r < runs; ++r) ratios.push_back(c.Zormake[r].*f / c.Cpp[r].*f);
        return StatsOf(ratios);
      };
      const TStats zw = pick(c.Zormake, &TRun::Wall), zc = pick(c.Zormake, &TRun::Cpu),
                   zp = pick(c.Zormake, &TRun::PeakMb);
      const TStats cw = pick(c.Cpp, &TRun::Wall), cc = pick(c.Cpp, &TRun::Cpu), cp = pick(c.Cpp, &TRun::PeakMb);
      const TStats ratio = paired(&TRun::Wall), peakRatio = paired(&TRun::PeakMb);
      char zs[64], cs[64];
      std::snprintf(zs, sizeof zs, "%.1f [%.1f..%.1f]", zw.Median * 1e3, zw.Fastest * 1e3, zw.Slowest * 1e3);
      std::snprintf(cs, sizeof cs, "%.1f [%.1f..%.1f]", cw.Median * 1e3, cw.Fastest * 1e3, cw.Slowest * 1e3);
      std::printf("%-9s %7.2f | %-22s %7.1f %7.1f | %-22s %7.1f %7.1f | %6.2f %6.2f\n", c.Name.c_str(),
                  c.InputMb, zs, zc.Median * 1e3, zp.Median, cs, cc.Median * 1e3, cp.Median, ratio.Median,
                  peakRatio.Median);
      figs.push_back({ratio.Median, zw.Median, peakRatio.Median, zp.Median});
    }
    // cases: ddf 1x, ddf 16x, zor 1x, zor 16x, zor opts
    struct TTarget { const char* What; double Value, Limit; };
    const TTarget targets[] = {
        {"ddf 16x: time zormake/cpp", figs[1].Ratio, 0.8},
        {"ddf 16x: peak zormake/cpp", figs[1].PeakRatio, 0.88},
        {"ddf: time(16x)/time(1x)", figs[1].Wall / figs[0].Wall, 16.0},
        {"zor 16x: time zormake/cpp", figs[3].Ratio, 1.0},
        {"zor 16x: peak zormake/cpp", figs[3].PeakRatio, 1.0},
        {"zor: time(16x)/time(1x)", figs[3].Wall / figs[2].Wall, 16.0},
        {"zor opts: time zormake/cpp", figs[4].Ratio, 3.0},
        {"zor opts: peak MB", figs[4].PeakMb, 50.0},
    };
    std::printf("\n");
    for (const TTarget& t : targets) {
      const bool ok = t.Value <= t.Limit;
      if (!ok) code = 1;
      std::printf("%-27s %7.3f (target <= %.2f): %s\n", t.What, t.Value, t.Limit, ok ? "ok" : "MISSED");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "procbench: %s\n", e.what());
    code = 1;
  }
  fs::current_path(back);
  if (std::getenv("ZOR_PROCBENCH_KEEP")) {
    std::printf("work folder kept: %s (XDG_CONFIG_HOME=%s/config)\n", work.c_str(), work.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return code;
}
