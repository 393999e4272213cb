// Throughput of a run through the core and of its parts, on generated registers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "migration/migration_run.h"
#include "migration/name_normalisation.h"
#include "migration/register_file_reader.h"
#include "tests/support/run_services.h"
#include "tools/register_generator.h"

namespace {

// A register file of `lines` generated lines, made once per size and process.
const std::string& RegisterFile(std::size_t lines, bool longLines = false) {
  // Keyed by line count and line length together. A map's nodes stay where they are, so the
  // references handed out remain valid as further sizes are added.
  static std::map<std::pair<std::size_t, bool>, std::string> files;
  // A new key gets an empty path and added is true; a key seen before keeps its path, so
  // generating happens once.
  auto [entry, added] = files.try_emplace({lines, longLines});
  if (added) {
    // The process id keeps two benchmark processes that run together from sharing a file.
    entry->second = "/tmp/migrar-bench-" + std::to_string(getpid()) + "-" + std::to_string(lines) +
                    (longLines ? "-long" : "") + ".txt";
    tools::RegisterShape shape;
    shape.lines = lines;
    shape.longLines = longLines;
    const std::string text = tools::RegisterGenerator(shape).Register();
    // Binary mode writes the generated line ends byte for byte. The stream is a temporary, so the
    // file is flushed and closed before its path is returned.
    std::ofstream(entry->second, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return entry->second;
}

std::size_t FileSize(const std::string& path) {
  // Opened at the end, so the first position read is the size in bytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<std::size_t>(in.tellg());
}

void SetCounters(benchmark::State& state, std::size_t lines, std::size_t bytes) {
  // Both counters are totals over all iterations, which the library turns into rates: 10
  // iterations of 1,000 lines count as 10,000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void RunWith(benchmark::State& state, bool longLines) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string& input = RegisterFile(lines, longLines);
  const std::string script = "/tmp/migrar-bench-" + std::to_string(getpid()) + ".sql";
  for (auto _ : state) {
    // Made anew in each iteration, so the collected text does not pile up from run to run.
    testing_support::CollectingServices services;
    migration::MigrationRun(input, services, script);
    benchmark::DoNotOptimize(services.text.data());
  }
  // Set after the loop, so that finding the file's size is not timed.
  SetCounters(state, lines, FileSize(input));
  std::remove(script.c_str());
}

void BM_Run(benchmark::State& state) { RunWith(state, false); }
void BM_RunLongLines(benchmark::State& state) { RunWith(state, true); }

void BM_ReadRecords(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string& input = RegisterFile(lines);
  for (auto _ : state) {
    migration::RegisterFileReader reader;
    reader.Open(input);
    std::size_t active = 0;
    while (!reader.AtEnd()) active += reader.ReadRecord().Status == "ATIVO";
    reader.Close();
    // Using the count keeps the compiler from dropping the reading as work without a result.
    benchmark::DoNotOptimize(active);
  }
  SetCounters(state, lines, FileSize(input));
}

void BM_NormaliseNames(benchmark::State& state) {
  tools::RegisterShape shape;
  shape.lines = 10'000;
  tools::RegisterGenerator generator(shape);
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < shape.lines; ++i) {
    lines.push_back(generator.OrdinaryLine());
    // Only the names' bytes are counted, although splitting the lines is timed too.
    bytes += migration::SplitRegisterLine(lines.back()).Name.size();
  }
  // One buffer serves all names, each result being used before the next overwrites it.
  migration::NameBuffer buffer;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(migration::NormaliseDoctorName(migration::SplitRegisterLine(line).Name, buffer).data());
    }
  }
  SetCounters(state, lines.size(), bytes);
}

}  // namespace

BENCHMARK(BM_Run)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLongLines)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecords)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// Takes no Arg, as the function fixes its own 10,000 lines.
BENCHMARK(BM_NormaliseNames)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
