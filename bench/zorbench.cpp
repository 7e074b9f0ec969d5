// zorbench: compile time and peak heap of large generated dialogues, against the I/O floor.
//
// For each input kind and each size (1x, 2x, 4x, 8x, 16x of the base) the program writes a
// generated input into a temporary folder, measures the real compile path on it and the time the
// same process needs only to read that input and write files of the sizes the compile wrote (the
// I/O floor), then prints a summary with the ratios and checks the limits: time(16x)/time(1x) at
// most 20, the largest case under one second and within 20 times its floor. Exit code 1 when a
// limit is missed. Google Benchmark switches (--benchmark_filter, --benchmark_min_time, ...)
// work as usual.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/benchpaths.h"
#include "bench/dialoguegen.h"
#include "platform/files.h"
#include "zor/SharedDLGData.h"

// ---- heap accounting: every allocation of the process goes through these ----

namespace {

// Counted only while PeakHeapOf runs, so that the timed runs pay nothing for it. A block freed
// then that was allocated before only lowers the count, which the compile paths hardly do.
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gHeapNow{0};
std::atomic<int64_t> gHeapPeak{0};

void* Allocate(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (!gCounting.load(std::memory_order_relaxed)) return p;
  const int64_t now = gHeapNow += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = gHeapPeak.load();
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Free(void* p) {
  if (!p) return;
  if (gCounting.load(std::memory_order_relaxed))
    gHeapNow -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

namespace {

// The peak heap of one call of f, above what was allocated before it.
template <class F>
int64_t PeakHeapOf(F f) {
  const int64_t base = gHeapNow.load();
  gHeapPeak = base;
  gCounting = true;
  f();
  gCounting = false;
  return gHeapPeak.load() - base;
}

// ---- the cases ----

const int kFactors[] = {1, 2, 4, 8, 16};
constexpr int32_t kBaseMessages = 4096;  // 16x is the message table's capacity, 65535
constexpr int32_t kBaseZorNodes = 32;    // 16x is the dialogue's capacity, 513 nodes

struct TCase {
  std::string Kind;  // "ddf" or "zor"
  int Factor = 1;
  std::string Input;                  // file name in the work folder
  int64_t InputBytes = 0;
  std::vector<std::string> Outputs;   // files the compile writes, its temporary files included
  std::vector<int64_t> OutputBytes;   // their sizes in the first compile
  std::string Detail;                 // what the input holds
  int64_t PeakHeap = 0;               // peak heap of one compile
};

std::string gWork;          // the temporary work folder, the current folder while measuring
std::vector<TCase> gCases;  // filled before the benchmarks are registered

std::string MakeWorkFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorbench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The DDF compile writes two temporary files and deletes them at its end. Each is made first and
// given a second name, which keeps what the compile writes into it (the file is written in place
// and only its own name is removed), so that its size can be read afterwards.
const char* const kTemporaries[] = {"temp_procnames.tmp", "temp_code.tmp"};

std::string KeptName(const std::string& temporary) { return "kept_" + temporary; }

void KeepTemporaries() {
  for (const char* t : kTemporaries) {
    platform::WriteFileBytes(t, "");
    std::filesystem::remove(KeptName(t));
    std::filesystem::create_hard_link(t, KeptName(t));
  }
}

void MeasureOutputs(TCase& c) {
  c.OutputBytes.clear();
  for (const std::string& f : c.Outputs) {
    const bool temporary = std::find(std::begin(kTemporaries), std::end(kTemporaries), f) != std::end(kTemporaries);
    c.OutputBytes.push_back(platform::GetFileInfo(temporary ? KeptName(f) : f).size);
  }
  for (const char* t : kTemporaries) std::filesystem::remove(KeptName(t));
}

// A case of one input file: generated, compiled once for its peak heap and the sizes of what
// the compile writes.
TCase MakeCase(const std::string& kind, int factor, const std::string& text,
               const std::vector<std::string>& outputs, const std::string& detail) {
  TCase c;
  c.Kind = kind;
  c.Factor = factor;
  c.Input = kind + std::to_string(factor) + "." + kind;
  platform::WriteFileBytes(c.Input, text);
  c.InputBytes = static_cast<int64_t>(text.size());
  c.Outputs = outputs;
  c.Outputs.insert(c.Outputs.end(), std::begin(kTemporaries), std::end(kTemporaries));
  KeepTemporaries();
  c.Detail = detail;
  int code = 0;
  c.PeakHeap = PeakHeapOf([&c, &code] { code = bench::RunZormakeOn(c.Input); });
  if (code != 0) throw std::runtime_error("zormake failed on " + c.Input);
  MeasureOutputs(c);
  return c;
}

TCase MakeDdfCase(int factor) {
  const std::string stem = "ddf" + std::to_string(factor);
  bench::TDdfShape shape = bench::DdfShapeForMessages(std::min(65535, kBaseMessages * factor));
  shape.MsgOutputName = stem + ".msg";
  shape.ScrOutputName = stem + ".ssl";
  shape.ScriptTemplate = "template.tpl";
  return MakeCase("ddf", factor, bench::GenerateDdf(shape),
                  {shape.MsgOutputName, shape.ScrOutputName, stem + ".lst"},
                  std::to_string(bench::DdfMessageCount(shape)) + " messages, " +
                      std::to_string(shape.Nodes) + " nodes");
}

TCase MakeZorCase(int factor) {
  const std::string stem = "zor" + std::to_string(factor);
  const bench::TZorShape shape =
      bench::ZorShapeForNodes(factor == 16 ? 513 : kBaseZorNodes * factor);
  return MakeCase("zor", factor, bench::GenerateZor(shape),
                  {stem + ".ddf", stem + ".msg", stem + ".ssl", stem + ".lst"},
                  std::to_string(shape.Nodes) + " nodes of " +
                      std::to_string(shape.OptionsPerNode) + " options");
}

// What the compile reads and writes, done with plain file I/O and nothing else.
void IoFloor(const TCase& c) {
  const std::string input = platform::ReadFileBytes(c.Input);
  benchmark::DoNotOptimize(input.data());
  for (size_t i = 0; i < c.Outputs.size(); ++i)
    platform::WriteFileBytes("floor_" + c.Outputs[i],
                             std::string(static_cast<size_t>(c.OutputBytes[i]), 'x'));
}

// One compile; its wall time in seconds. zormake reads one dialogue per process, so freeing the
// dialogue of the run before is done first and not timed: it is no part of a compile.
double Compile(const TCase& c) {
  zor::ReleaseRecords();
  const auto start = std::chrono::steady_clock::now();
  bench::RunZormakeOn(c.Input);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The machine is shared: each case runs in several repetitions and the fastest one counts, as
// the one least disturbed by other work.
void Timed(benchmark::internal::Benchmark* b, bool manual = false) {
  b->Unit(benchmark::kMillisecond);
  if (manual)
    b->UseManualTime();
  else
    b->UseRealTime();
  b
      ->Repetitions(10)
      ->ComputeStatistics("min",
                          [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                          })
      ->ReportAggregatesOnly(true);
}

// ---- the summary ----

struct TResult {
  double Ms = 0;
};

class TSummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, TResult> Results;

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      TResult& r = Results[run.run_name.function_name];
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
        r.Ms = run.GetAdjustedRealTime();
    }
  }
};

std::string Mb(int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

// Prints the table and checks the limits; false when one is missed.
bool PrintSummary(const std::map<std::string, TResult>& results) {
  bool ok = true;
  std::printf("\n%-4s %4s %9s %9s %9s %7s %10s  %s\n", "kind", "size", "input MB", "time ms",
              "floor ms", "ratio", "peak MB", "input");
  std::map<std::string, std::map<int, TResult>> compile, floor;
  for (const TCase& c : gCases) {
    const std::string name = c.Kind + "/" + std::to_string(c.Factor) + "x";
    auto t = results.find("compile/" + name);
    auto f = results.find("floor/" + name);
    if (t == results.end() || f == results.end()) continue;
    compile[c.Kind][c.Factor] = t->second;
    floor[c.Kind][c.Factor] = f->second;
    std::printf("%-4s %3dx %9s %9.2f %9.2f %7.1f %10s  %s\n", c.Kind.c_str(), c.Factor,
                Mb(c.InputBytes).c_str(), t->second.Ms, f->second.Ms,
                t->second.Ms / f->second.Ms, Mb(c.PeakHeap).c_str(), c.Detail.c_str());
  }
  std::printf("\n");
  for (const auto& [kind, times] : compile) {
    if (!times.count(1) || !times.count(16)) continue;
    const double growth = times.at(16).Ms / times.at(1).Ms;
    const double largest = times.at(16).Ms;
    const double ratio = largest / floor[kind].at(16).Ms;
    const bool pass = growth <= 20 && largest < 1000 && ratio <= 20;
    ok = ok && pass;
    std::printf("%s: time(16x)/time(1x) = %.1f (limit 20), 16x = %.0f ms (limit 1000), "
                "16x/floor = %.1f (limit 20): %s\n",
                kind.c_str(), growth, largest, ratio, pass ? "ok" : "MISSED");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The repetitions of all cases run in a random order, so that a slow spell of the shared machine
  // falls on compiles and floors alike rather than on one case; a flag given wins.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  argc = count;
  argv = args.data();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  gWork = MakeWorkFolder();
  if (chdir(gWork.c_str()) != 0) return 1;
  int code = 0;
  try {
    bench::InstallZormake(gWork, ZOR_SOURCE_DIR);
    for (int factor : kFactors) gCases.push_back(MakeDdfCase(factor));
    for (int factor : kFactors) gCases.push_back(MakeZorCase(factor));

    for (const TCase& c : gCases) {
      const std::string name = c.Kind + "/" + std::to_string(c.Factor) + "x";
      Timed(benchmark::RegisterBenchmark(("compile/" + name).c_str(),
                                         [&c](benchmark::State& state) {
                                           for (auto _ : state) state.SetIterationTime(Compile(c));
                                         }),
          true);
      Timed(benchmark::RegisterBenchmark(("floor/" + name).c_str(),
                                         [&c](benchmark::State& state) {
                                           for (auto _ : state) IoFloor(c);
                                         }));
    }
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!PrintSummary(reporter.Results)) code = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorbench: %s\n", e.what());
    code = 1;
  }
  benchmark::Shutdown();
  if (chdir(cwd) != 0) code = 1;
  std::error_code ec;
  std::filesystem::remove_all(gWork, ec);
  return code;
}
