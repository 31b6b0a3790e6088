// The tally table: one entry for every country line of a run, in the order
// the lines were read, folded and ordered once the last log is scanned.
#ifndef TALLY_TALLY_TABLE_H_
#define TALLY_TALLY_TABLE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One tally entry: a country name exactly as cut from its log line (an empty
// name holds no country) and its count.
struct countrec {
  std::string name;
  int32_t count = 0;
};

class TallyTable;

// Entry indexes of a tally table by name as it reads after upper-casing, in
// an open-addressing hash table that grows with the number of names in it.
class NameIndex {
 public:
  NameIndex() : slots_(64) {}

  // The entry listed under the upper-cased `name`, or 0.
  int32_t Find(const TallyTable& t, std::string_view name) const;

  // The entry listed under the upper-cased `name`; when there is none, lists
  // entry `i` under it and returns 0.
  int32_t FindOrAdd(const TallyTable& t, std::string_view name, int32_t i);

 private:
  // What the index keeps of a name: its size, the words at its two ends
  // upper-cased (all of its bytes for up to sixteen), and their hash.
  struct Key {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t hash = 0;
    std::size_t size = 0;
  };
  struct Slot {
    int32_t index = 0;  // 0: free
    Key key;
  };

  static Key KeyOf(std::string_view name);
  // The slot that lists `name`, or the free slot where it would go.
  std::size_t Probe(const TallyTable& t, std::string_view name, const Key& key) const;
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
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

  // Makes room in a full table without changing what the report will show:
  // folds every entry stored since the last time into the first entry with
  // its upper-cased name, drops empty names, and closes the gaps, keeping
  // the order of the entries that remain. Empty entries are never printed
  // and never move in the ordering, and the ordering of the others does not
  // depend on where the gaps stand.
  void Compact();

  // After Compact, the entry that holds the upper-cased `name`, or 0.
  int32_t FindCompacted(std::string_view name) const { return compacted_index_.Find(*this, name); }

 private:
  // Throws ERangeError unless 1 <= i <= kSize.
  static std::size_t Slot(int32_t i) {
    if (i < 1 || i > kSize) [[unlikely]]
      RangeError();
    return static_cast<std::size_t>(i - 1);
  }
  [[noreturn]] static void RangeError();

  std::array<countrec, kSize> entries_;
  int32_t compacted_ = 0;  // entries 1 to compacted_: different names, in compacted_index_
  NameIndex compacted_index_;
};

struct RunState;

// Stores `name` with count 1 at the next free entry and advances it. When the
// table has no room left (4999 entries stored), first compacts it. When 4999
// different names fill it even then, a name that it holds already is counted
// in place, an empty name is dropped, and any other throws a Failure.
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
