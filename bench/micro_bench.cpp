// The program's stages alone, with Google Benchmark:
//
//   micro-bench [--board=DIR] [benchmark flags]
//
// The scanner reads the logs of the board in DIR (as laid out by make-logs;
// without one, a 64 MiB log made here), beside two loops over the same files
// that read them and count their LFs as cat and wc -l do. Merging and
// ordering work on a full table: 4999 entries.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "log_maker.h"
#include "order_names.h"
#include "run_state.h"
#include "scan_log.h"
#include "tally_table.h"

namespace {

std::vector<std::string> g_logs;  // the logs to scan, in the order a run reads them
uint64_t g_log_bytes = 0;
std::string g_made_dir;  // a directory made here, removed at the end

void UseBoard(const std::string& dir) {
  std::ifstream board(dir + "/board.txt");
  std::string line;
  while (std::getline(board, line)) {
    if (line.rfind("logs=", 0) != 0) continue;
    std::istringstream names(line.substr(5));
    std::string name;
    while (names >> name) g_logs.push_back(dir + "/" + name);
  }
  if (g_logs.empty()) {
    std::fprintf(stderr, "micro-bench: %s/board.txt names no logs\n", dir.c_str());
    std::exit(2);
  }
}

void MakeLog() {
  char dir[] = "/tmp/micro-bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    std::perror("micro-bench: mkdtemp");
    std::exit(1);
  }
  g_made_dir = dir;
  DayLog log;
  log.path = g_made_dir + "/zor.2024311.log";
  log.year = 2024;
  log.month = 3;
  log.day = 11;
  log.bytes = 64u << 20;
  WriteDayLog(log, CountryPicker(1));
  g_logs.push_back(log.path);
}

uint64_t FileSize(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  return static_cast<uint64_t>(f.tellg());
}

// Reads a file in blocks of the scanner's size and hands every block to `use`.
template <typename Use>
void ReadBlocks(const std::string& path, char* block, Use use) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  for (ssize_t n; (n = read(fd, block, LogFile::kBlockSize)) > 0;)
    use(block, static_cast<std::size_t>(n));
  close(fd);
}

// The LFs in n bytes, 16 at a time: each compare adds one to the byte
// counters that saw an LF, and the counters are summed before they overflow.
uint64_t CountLineFeeds(const char* p, std::size_t n) {
  const __m128i lf = _mm_set1_epi8('\n');
  uint64_t lines = 0;
  std::size_t i = 0;
  while (i + 16 <= n) {
    __m128i counts = _mm_setzero_si128();
    for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, lf));
    }
    __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    lines += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  for (; i < n; ++i) lines += p[i] == '\n';
  return lines;
}

// --- Reading, as cat and wc -l do, and the scanner ---------------------------

void BM_ReadLogs(benchmark::State& state) {
  std::unique_ptr<char[]> block(new char[LogFile::kBlockSize]);
  for (auto _ : state) {
    for (const std::string& path : g_logs)
      ReadBlocks(path, block.get(),
                 [](const char* p, std::size_t) { benchmark::DoNotOptimize(p); });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_log_bytes));
}

void BM_CountLineFeeds(benchmark::State& state) {
  std::unique_ptr<char[]> block(new char[LogFile::kBlockSize]);
  for (auto _ : state) {
    uint64_t lines = 0;
    for (const std::string& path : g_logs) {
      ReadBlocks(path, block.get(),
                 [&](const char* p, std::size_t n) { lines += CountLineFeeds(p, n); });
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_log_bytes));
}

void BM_ScanLogs(benchmark::State& state) {
  for (auto _ : state) {
    auto rs = std::make_unique<RunState>();
    rs->table.next_free = 1;
    for (const std::string& path : g_logs) {
      rs->log.Open(path);
      ScanLog(*rs);
    }
    benchmark::DoNotOptimize(rs->blocked_count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_log_bytes));
}

// --- The tally table -----------------------------------------------------------

constexpr int32_t kFull = TallyTable::kSize - 1;  // 4999 entries and the exchange slot

// Country names as the scanner cuts them, in the mix of a busy board's logs.
std::vector<std::string> RealisticNames(std::size_t n) {
  CountryPicker countries(7);
  Rng rng(11);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i)
    names.push_back(countries.Spell(rng, countries.Pick(rng).name) + " ");
  return names;
}

// 4999 names that differ after upper-casing, of country-like length and
// letter case, in no order.
std::vector<std::string> DifferentNames() {
  static const char kSyllables[][4] = {"an", "bar", "co", "del", "es", "fin", "go",  "ha",
                                       "is", "jor", "ka", "lu",  "ma", "nor", "o",   "per",
                                       "qu", "ri",  "sa", "tan", "u",  "ven", "wal", "zu"};
  Rng rng(5);
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  while (names.size() < static_cast<std::size_t>(kFull)) {
    std::string name;
    for (uint32_t n = rng.Below(4) + 2; n > 0; --n) name += kSyllables[rng.Below(24)];
    if (rng.OneIn(3)) name += " Islands";
    name[0] = static_cast<char>(name[0] - 32);
    if (rng.OneIn(10)) name = UpperCase(name);
    name += ' ';
    if (!seen.insert(UpperCase(name)).second) continue;
    names.push_back(name);
  }
  return names;
}

void Fill(TallyTable& t, const std::vector<std::string>& names) {
  for (int32_t i = 1; i <= kFull; ++i) {
    t[i].name = names[static_cast<std::size_t>(i - 1)];
    t[i].count = 1;
  }
  t[TallyTable::kSize] = countrec{};
  t.next_free = t.entry_count = TallyTable::kSize;
}

void MergeFullTable(benchmark::State& state, const std::vector<std::string>& names) {
  auto rs = std::make_unique<RunState>();
  for (auto _ : state) {
    state.PauseTiming();
    Fill(rs->table, names);
    state.ResumeTiming();
    MergeNames(*rs);
    benchmark::DoNotOptimize(rs->table[1].count);
  }
}

void BM_MergeNames_AllDifferent(benchmark::State& state) {
  MergeFullTable(state, DifferentNames());
}

void BM_MergeNames_Realistic(benchmark::State& state) {
  MergeFullTable(state, RealisticNames(kFull));
}

std::string Key(const std::string& name) { return UpperCase(name.substr(0, 8)); }

void OrderFullTable(benchmark::State& state, const std::vector<std::string>& names) {
  auto rs = std::make_unique<RunState>();
  for (auto _ : state) {
    state.PauseTiming();
    Fill(rs->table, names);
    state.ResumeTiming();
    OrderNames(*rs);
    benchmark::DoNotOptimize(rs->table[1].count);
  }
  for (int32_t i = 2; i <= kFull; ++i) {
    if (Key(rs->table[i].name) < Key(rs->table[i - 1].name)) {
      state.SkipWithError("the table did not come out in order");
      break;
    }
  }
}

void BM_OrderNames_Shuffled(benchmark::State& state) { OrderFullTable(state, DifferentNames()); }

void BM_OrderNames_Reversed(benchmark::State& state) {
  std::vector<std::string> names = DifferentNames();
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return Key(b) < Key(a); });
  OrderFullTable(state, names);
}

// Country lines arriving at a table that fills and is folded again and again.
void BM_AddCountry_Realistic(benchmark::State& state) {
  const std::vector<std::string> names = RealisticNames(1 << 20);
  for (auto _ : state) {
    auto rs = std::make_unique<RunState>();
    rs->table.next_free = 1;
    for (const std::string& name : names) AddCountry(*rs, name);
    benchmark::DoNotOptimize(rs->table.next_free);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}

}  // namespace

BENCHMARK(BM_ReadLogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLineFeeds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddCountry_Realistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeNames_AllDifferent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeNames_Realistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderNames_Shuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderNames_Reversed)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--board=", 8) == 0) {
      UseBoard(argv[i] + 8);
    } else {
      std::fprintf(stderr, "micro-bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (g_logs.empty()) MakeLog();
  for (const std::string& path : g_logs) g_log_bytes += FileSize(path);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_made_dir.empty()) {
    for (const std::string& path : g_logs) unlink(path.c_str());
    rmdir(g_made_dir.c_str());
  }
  return 0;
}
