// Summing up a day's log as rdx64status and the Deliveries window do: read in
// fixed blocks, each line taken apart and counted. A log of a busy day
// (mostly sends, some failures, kept jobs and unknown lines) of 10,000,
// 100,000 and 1,000,000 lines.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "status/delivery_summary.h"
#include "status/local_time.h"
#include "status/log_reader.h"

namespace {

std::string WriteLog(int lines) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench-log-" + std::to_string(lines) + ".txt")).string();
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < lines; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2025-03-14 %02d:%02d:%02d ", i * 24 / lines, i % 60, (i / 60) % 60);
    out << stamp;
    switch (i % 10) {
      case 0: out << "Sent /var/lib/Corvanta/rdx64mon/rdx1-" << i << ".prn to 10.0.0.7:20100 for Invoices, ret=210061"; break;
      case 1: out << "Copy file error 5"; break;
      case 2: out << "Did not locate printer Labels-" << (i % 40) << " in param. file"; break;
      case 3: out << "some line nobody writes " << i; break;
      default: out << "Sent /var/lib/Corvanta/rdx64mon/rdx1-" << i << ".prn to 10.0." << (i % 7) << ".7:20100 for Printer-" << (i % 30) << ", ret=-13"; break;
    }
    out << "\r\n";
  }
  return path;
}

void BM_SummariseLog(benchmark::State& state) {
  const std::string path = WriteLog(static_cast<int>(state.range(0)));
  int64_t day = 0;
  ParseDay("20250314", day);
  const TimeWindow window{day, day + 86399};
  for (auto _ : state) {
    DeliverySummary summary;
    ForEachLogLine(path, [&](std::string_view line) { AddLogLine(summary, window, line); });
    benchmark::DoNotOptimize(summary.sends);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SummariseLog)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
