#include "tally_table.h"

#include <cstdint>
#include <limits>
#include <unordered_map>

#include "failure.h"
#include "run_state.h"

std::size_t TallyTable::Slot(int32_t i) {
  if (i < 1 || i > kSize) throw Failure("ERangeError", "Range check error");
  return static_cast<std::size_t>(i - 1);
}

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

// Hash and equality of names as they read after upper-casing, so that names
// can be looked up without upper-cased copies of them.
struct UpperCaseHash {
  std::size_t operator()(std::string_view s) const {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : s) h = (h ^ static_cast<unsigned char>(UpperCase(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
struct UpperCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (UpperCase(a[i]) != UpperCase(b[i])) return false;
    return true;
  }
};

void Empty(countrec& e) {
  std::string().swap(e.name);  // releases the text
  e.count = 0;
}

// Folds entries 1 to `last`: a non-empty name that equals an earlier one after
// upper-casing adds its count to the first of them and is emptied. This is
// the result of comparing every pair (i, j), i < j, in order, with the later
// entry's count added on a match; empty names take no part. With a hash of
// the upper-cased names it costs one look-up per entry instead of a pass.
void FoldDuplicates(TallyTable& t, int32_t last) {
  std::unordered_map<std::string_view, int32_t, UpperCaseHash, UpperCaseEqual> first;
  first.reserve(static_cast<std::size_t>(last));
  for (int32_t i = 1; i <= last; ++i) {
    countrec& e = t[i];
    if (e.name.empty()) continue;
    auto [it, inserted] = first.try_emplace(e.name, i);
    if (inserted) continue;
    countrec& owner = t[it->second];
    owner.count = AddCounts(owner.count, e.count);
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
    if (i != kept) {
      t[kept] = std::move(t[i]);
      Empty(t[i]);
    }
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
