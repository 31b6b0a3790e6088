// Seeded, made-up server logs for the benchmarks: a board's daily logs as the
// zor server writes them, with the odd lines that real logs hold now and then.
#ifndef BENCH_LOG_MAKER_H_
#define BENCH_LOG_MAKER_H_

#include <cstdint>
#include <string>
#include <vector>

// A small, fast pseudo-random generator (SplitMix64): the same seed gives the
// same logs on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  // True once in n calls, on average.
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// Picks country names as connections come in: a few hundred names, some far
// more frequent than others, now and then spelt in another letter case.
class CountryPicker {
 public:
  explicit CountryPicker(uint64_t seed);

  // A country name and its code, as the server writes them.
  struct Country {
    std::string name;
    std::string code;
  };
  const Country& Pick(Rng& rng) const;

  // The name as it appears in one log line: mostly as listed, sometimes in
  // upper or lower case or with mixed-case letters.
  std::string Spell(Rng& rng, const std::string& name) const;

  // Every name the picker knows, in its order of frequency.
  const std::vector<Country>& countries() const { return countries_; }

 private:
  std::vector<Country> countries_;
  std::vector<uint32_t> cumulative_;  // weights summed up, for the pick
};

// How the lines of a log end, mostly. Every log also holds short runs of
// lines with other or mixed line ends.
enum class LineEnd { kLf, kCrLf, kCr };

struct DayLog {
  std::string path;
  int year = 2024, month = 1, day = 1;  // the date written into the lines
  uint64_t bytes = 0;                   // about how large the log is made
  uint64_t seed = 1;
  LineEnd line_end = LineEnd::kCrLf;
  bool last_line_ended = true;  // false: the last line has no line end
};

// Writes one day's log. Throws std::runtime_error when the file cannot be
// written.
void WriteDayLog(const DayLog& log, const CountryPicker& countries);

// The log's text in memory, for benchmarks that need no file.
std::string MakeDayLogText(const DayLog& log, const CountryPicker& countries);

#endif  // BENCH_LOG_MAKER_H_
