#include "tally_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "failure.h"
#include "run_state.h"

void TallyTable::RangeError() { throw Failure("ERangeError", "Range check error"); }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase(c);
  return upper;
}

int32_t AddCounts(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw Failure("EIntOverflow", "Arithmetic overflow");
  return sum;
}

namespace {

// Eight bytes at a time: a to z become A to Z, every other byte stays.
// Bytes at or above 0x80 are masked out of the range test, so the additions
// never carry from one byte into the next.
uint64_t UpperCaseWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t low7 = w & (0x7f * kOnes);
  const uint64_t from_a = low7 + (0x80 - 'a') * kOnes;     // bit 7 set where >= 'a'
  const uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;  // bit 7 set where > 'z'
  const uint64_t lower = from_a & ~past_z & ~w & (0x80 * kOnes);
  return w ^ (lower >> 2);  // 0x80 >> 2 is the case bit, 0x20
}

// Word k of the (size + 7) / 8 words that stand for a name, upper-cased.
// The words are the name's whole eight-byte words in order; when the size is
// not a multiple of eight, the last word is the name's last eight bytes
// (overlapping the word before it), or for a name shorter than eight its
// bytes padded with zeros. Equal names give equal words, which is all that
// hashing and comparing need.
uint64_t UpperCaseWordAt(std::string_view s, std::size_t k) {
  const std::size_t n = s.size();
  uint64_t w = 0;
  if (8 * k + 8 <= n) {
    std::memcpy(&w, s.data() + 8 * k, sizeof w);
  } else if (n >= 8) {
    std::memcpy(&w, s.data() + n - 8, sizeof w);
  } else {
    for (std::size_t i = 0; i < n; ++i) w |= uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
  }
  return UpperCaseWord(w);
}

// Hash and equality of names as they read after upper-casing, so that names
// can be compared without upper-cased copies of them.
uint64_t UpperCaseHash(std::string_view s) {
  uint64_t h = s.size();
  for (std::size_t k = 0; 8 * k < s.size(); ++k) {
    h = (h ^ UpperCaseWordAt(s, k)) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  return h;
}

bool UpperCaseEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; 8 * k < a.size(); ++k)
    if (UpperCaseWordAt(a, k) != UpperCaseWordAt(b, k)) return false;
  return true;
}

// The entry keeps the room its text took, for the next name stored in it.
void Empty(countrec& e) {
  e.name.clear();
  e.count = 0;
}

// The first occurrences of the names seen so far, by upper-cased name: an
// open-addressing hash table of entry indexes that grows with the number of
// different names, so that for the few names of a real log it stays small
// and close at hand.
class FirstOccurrences {
 public:
  explicit FirstOccurrences(const TallyTable& t) : t_(t), slots_(64) {}

  // The entry that first held `name`; when there is none, `i` becomes it and
  // 0 is returned.
  int32_t FindOrAdd(std::string_view name, int32_t i) {
    const uint64_t hash = UpperCaseHash(name);
    std::size_t s = hash & (slots_.size() - 1);
    for (; slots_[s].index != 0; s = (s + 1) & (slots_.size() - 1))
      if (slots_[s].hash == hash && UpperCaseEqual(t_[slots_[s].index].name, name))
        return slots_[s].index;
    slots_[s] = {i, hash};
    if (2 * ++used_ > slots_.size()) Grow();
    return 0;
  }

 private:
  struct Slot {
    int32_t index = 0;  // 0: free
    uint64_t hash = 0;
  };

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.index == 0) continue;
      std::size_t s = slot.hash & (slots_.size() - 1);
      while (slots_[s].index != 0) s = (s + 1) & (slots_.size() - 1);
      slots_[s] = slot;
    }
  }

  const TallyTable& t_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// Folds entries 1 to `last`: a non-empty name that equals an earlier one after
// upper-casing adds its count to the first of them and is emptied. This is
// the result of comparing every pair (i, j), i < j, in order, with the later
// entry's count added on a match; empty names take no part. A hash table of
// the first occurrences makes it one look-up per entry instead of a pass.
void FoldDuplicates(TallyTable& t, int32_t last) {
  FirstOccurrences first(t);
  for (int32_t i = 1; i <= last; ++i) {
    countrec& e = t[i];
    if (e.name.empty()) continue;
    const int32_t owner = first.FindOrAdd(e.name, i);
    if (owner == 0) continue;
    t[owner].count = AddCounts(t[owner].count, e.count);
    Empty(e);
  }
}

// Makes room in a full table without changing what the report will show:
// folds the duplicates now, then closes the gaps that folding and empty names
// leave, keeping the order of the entries that remain. Empty entries are
// never printed and never move in the ordering, and the ordering of the
// others does not depend on where the gaps stand.
void CompactTable(TallyTable& t) {
  FoldDuplicates(t, t.next_free - 1);
  int32_t kept = 1;
  for (int32_t i = 1; i < t.next_free; ++i) {
    if (t[i].name.empty()) continue;
    if (i != kept) std::swap(t[kept], t[i]);
    ++kept;
  }
  for (int32_t i = kept; i < t.next_free; ++i) Empty(t[i]);
  t.next_free = kept;
}

}  // namespace

void AddCountry(RunState& rs, std::string_view name) {
  TallyTable& t = rs.table;
  // The last entry must stay free as the exchange slot of the ordering.
  if (t.next_free == TallyTable::kSize) {
    CompactTable(t);
    if (t.next_free == TallyTable::kSize)
      throw Failure("ETallyTableFull", "Tally table full: more than 4999 different country names");
  }
  countrec& e = t[t.next_free];
  e.name.assign(name);
  e.count = 1;
  ++t.next_free;
}

void MergeNames(RunState& rs) { FoldDuplicates(rs.table, rs.table.entry_count); }
