// The tally table: one entry for every country line of a run, in the order
// the lines were read, folded and ordered once the last log is scanned.
#ifndef TALLY_TALLY_TABLE_H_
#define TALLY_TALLY_TABLE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One tally entry: a country name exactly as cut from its log line (an empty
// name holds no country) and its count.
struct countrec {
  std::string name;
  int32_t count = 0;
};

// 5000 entries, indexed from 1. Entries 1 to entry_count - 1 are the country
// entries; the entry at entry_count is the exchange slot that the ordering
// borrows, so at most 4999 entries are stored.
class TallyTable {
 public:
  static constexpr int32_t kSize = 5000;

  countrec& operator[](int32_t i) { return entries_[Slot(i)]; }
  const countrec& operator[](int32_t i) const { return entries_[Slot(i)]; }

  int32_t next_free = 0;    // the entry the next country line fills
  int32_t entry_count = 0;  // next_free as it stood at the end of the last scan

 private:
  // Throws ERangeError unless 1 <= i <= kSize.
  static std::size_t Slot(int32_t i) {
    if (i < 1 || i > kSize) [[unlikely]]
      RangeError();
    return static_cast<std::size_t>(i - 1);
  }
  [[noreturn]] static void RangeError();

  std::array<countrec, kSize> entries_;
};

struct RunState;

// Stores `name` with count 1 at the next free entry and advances it. When the
// table has no room left (4999 entries stored), first folds it (below); when
// 4999 different names fill it even then, throws a Failure.
void AddCountry(RunState& rs, std::string_view name);

// Folds the entries 1 to the entry count: every entry whose name equals an
// earlier one after upper-casing adds its count to the first of them and is
// emptied. Nothing moves, and first spellings are kept.
void MergeNames(RunState& rs);

// a + b for the table's counters. Throws a Failure when the sum leaves the
// 32-bit signed range.
int32_t AddCounts(int32_t a, int32_t b);

// ASCII upper-casing: a to z become A to Z; every other byte stays.
inline char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string UpperCase(std::string_view text);

#endif  // TALLY_TALLY_TABLE_H_
