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
  const uint64_t from_a = low7 + (0x80 - 'a') * kOnes;      // bit 7 set where >= 'a'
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
// can be compared without upper-cased copies of them. The hash takes the
// length and the first and last words only: names that differ in between
// alone are told apart by the comparison.
uint64_t UpperCaseHash(std::string_view s) {
  constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  const std::size_t words = (s.size() + 7) / 8;
  uint64_t h = (s.size() ^ UpperCaseWordAt(s, 0)) * kMultiplier;
  if (words > 1) h = ((h ^ (h >> 29)) ^ UpperCaseWordAt(s, words - 1)) * kMultiplier;
  return h ^ (h >> 29);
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

// Folds entries 1 to `last`: a non-empty name that equals an earlier one after
// upper-casing adds its count to the first of them and is emptied. This is
// the result of comparing every pair (i, j), i < j, in order, with the later
// entry's count added on a match; empty names take no part. A hash table of
// the first occurrences makes it one look-up per entry instead of a pass.
void FoldDuplicates(TallyTable& t, int32_t last) {
  NameIndex first;
  for (int32_t i = 1; i <= last; ++i) {
    countrec& e = t[i];
    if (e.name.empty()) continue;
    const int32_t owner = first.FindOrAdd(t, e.name, i);
    if (owner == 0) continue;
    t[owner].count = AddCounts(t[owner].count, e.count);
    Empty(e);
  }
}

}  // namespace

std::size_t NameIndex::Probe(const TallyTable& t, std::string_view name, uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = hash & mask;
  while (slots_[s].index != 0 &&
         !(slots_[s].hash == hash && UpperCaseEqual(t[slots_[s].index].name, name)))
    s = (s + 1) & mask;
  return s;
}

int32_t NameIndex::Find(const TallyTable& t, std::string_view name) const {
  return slots_[Probe(t, name, UpperCaseHash(name))].index;
}

int32_t NameIndex::FindOrAdd(const TallyTable& t, std::string_view name, int32_t i) {
  const uint64_t hash = UpperCaseHash(name);
  Slot& slot = slots_[Probe(t, name, hash)];
  if (slot.index != 0) return slot.index;
  slot = {i, hash};
  if (2 * ++used_ > slots_.size()) Grow();
  return 0;
}

void NameIndex::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.index == 0) continue;
    std::size_t s = slot.hash & mask;
    while (slots_[s].index != 0) s = (s + 1) & mask;
    slots_[s] = slot;
  }
}

// Entries 1 to compacted_ hold different names and stay where they are;
// only the entries stored since the last time are looked up, so the work is
// one look-up per country line however often the table fills.
void TallyTable::Compact() {
  TallyTable& t = *this;
  int32_t kept = compacted_ + 1;
  for (int32_t i = compacted_ + 1; i < next_free; ++i) {
    countrec& e = t[i];
    if (e.name.empty()) continue;
    const int32_t owner = compacted_index_.FindOrAdd(t, e.name, kept);
    if (owner != 0) {
      t[owner].count = AddCounts(t[owner].count, e.count);
      Empty(e);
      continue;
    }
    if (i != kept) std::swap(t[kept], e);
    ++kept;
  }
  for (int32_t i = kept; i < next_free; ++i) Empty(t[i]);
  compacted_ = kept - 1;
  next_free = kept;
}

void AddCountry(RunState& rs, std::string_view name) {
  TallyTable& t = rs.table;
  // The last entry must stay free as the exchange slot of the ordering.
  if (t.next_free == TallyTable::kSize) {
    t.Compact();
    if (t.next_free == TallyTable::kSize) {
      if (name.empty()) return;  // would never be printed
      const int32_t owner = t.FindCompacted(name);
      if (owner == 0)
        throw Failure("ETallyTableFull",
                      "Tally table full: more than 4999 different country names");
      t[owner].count = AddCounts(t[owner].count, 1);
      return;
    }
  }
  countrec& e = t[t.next_free];
  e.name.assign(name);
  e.count = 1;
  ++t.next_free;
}

void MergeNames(RunState& rs) { FoldDuplicates(rs.table, rs.table.entry_count); }
