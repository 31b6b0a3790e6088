#include "tally_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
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

uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

uint64_t Load4(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Two words that between them hold every byte of a name: for eight bytes or
// more the first eight and the last eight (which overlap for fewer than
// sixteen, and leave out the middle of a longer name), for four to seven the
// first four and the last four, for one to three the first, the middle and
// the last byte. Names of the same size with the same bytes give the same
// words; the words are in memory order, which is all that hashing and
// comparing need.
std::pair<uint64_t, uint64_t> EndWordsOf(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n >= 8) return {Load8(p), Load8(p + n - 8)};
  if (n >= 4) return {Load4(p), Load4(p + n - 4)};
  if (n == 0) return {0, 0};
  auto byte = [&](std::size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
  return {byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16, 0};
}

// Whether the middles of two names of the same size, the bytes that their
// end words leave out, read the same after upper-casing.
bool MiddlesEqual(std::string_view a, std::string_view b) {
  for (std::size_t i = 8; i + 8 < a.size(); i += 8)
    if (UpperCaseWord(Load8(a.data() + i)) != UpperCaseWord(Load8(b.data() + i))) return false;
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
// When `index` lists an earlier entry under the name of `e`, adds the count
// of `e` to it, empties `e` and returns true; otherwise lists `e` as entry
// `i` and returns false.
bool FoldInto(NameIndex& index, TallyTable& t, countrec& e, int32_t i) {
  const int32_t owner = index.FindOrAdd(t, e.name, i);
  if (owner == 0) return false;
  t[owner].count = AddCounts(t[owner].count, e.count);
  Empty(e);
  return true;
}

void FoldDuplicates(TallyTable& t, int32_t last) {
  NameIndex first;
  for (int32_t i = 1; i <= last; ++i)
    if (!t[i].name.empty()) FoldInto(first, t, t[i], i);
}

}  // namespace

NameIndex::Key NameIndex::KeyOf(std::string_view name) {
  constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  const auto [first, last] = EndWordsOf(name);
  Key key{UpperCaseWord(first), UpperCaseWord(last), 0, name.size()};
  uint64_t h = (key.size ^ key.first) * kMultiplier;
  h = ((h ^ (h >> 29)) ^ key.last) * kMultiplier;
  key.hash = h ^ (h >> 29);
  return key;
}

// A name of up to sixteen bytes is compared by its key alone; only a longer
// one needs the text of the entry it is compared with.
std::size_t NameIndex::Probe(const TallyTable& t, std::string_view name, const Key& key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = key.hash & mask;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.index == 0) return s;
    if (slot.key.hash == key.hash && slot.key.size == key.size && slot.key.first == key.first &&
        slot.key.last == key.last && (key.size <= 16 || MiddlesEqual(t[slot.index].name, name)))
      return s;
  }
}

int32_t NameIndex::Find(const TallyTable& t, std::string_view name) const {
  return slots_[Probe(t, name, KeyOf(name))].index;
}

int32_t NameIndex::FindOrAdd(const TallyTable& t, std::string_view name, int32_t i) {
  const Key key = KeyOf(name);
  Slot& slot = slots_[Probe(t, name, key)];
  if (slot.index != 0) return slot.index;
  slot = {i, key};
  if (2 * ++used_ > slots_.size()) Grow();
  return 0;
}

void NameIndex::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.index == 0) continue;
    std::size_t s = slot.key.hash & mask;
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
    if (e.name.empty() || FoldInto(compacted_index_, t, e, kept)) continue;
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
