// The tally table: storing country lines, folding a full table, merging
// duplicate names, and the limits of its indexes and counters.
#include "tally_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "entries.h"
#include "failure.h"
#include "order_names.h"
#include "run_state.h"

namespace {

constexpr int32_t kCapacity = TallyTable::kSize - 1;  // country lines that fit

// The run state as start-up leaves it.
std::unique_ptr<RunState> NewRun() {
  auto rs = std::make_unique<RunState>();
  rs->table.next_free = 1;
  return rs;
}

// What the scanner does at the end of a log.
void EndScan(RunState& rs) { rs.table.entry_count = rs.table.next_free; }

// The entries from 1 to `last` that hold a name, in table order.
std::vector<Entry> Named(const RunState& rs, int32_t last) {
  std::vector<Entry> named;
  for (int32_t i = 1; i <= last; ++i)
    if (!rs.table[i].name.empty()) named.push_back({rs.table[i].name, rs.table[i].count});
  return named;
}

// A different name for every n.
std::string LandName(int n) { return "Land " + std::to_string(n) + " "; }

// --- Merging --------------------------------------------------------------

struct MergeCase {
  const char* label;
  std::vector<std::string> lines;  // the names as the scanner cut them
  // The table after merging, entry by entry; the count of an empty entry has
  // no meaning and is not checked.
  std::vector<Entry> after;
};

std::ostream& operator<<(std::ostream& os, const MergeCase& c) { return os << c.label; }

const MergeCase kMergeCases[] = {
    {"Example",
     {"Canada ", "CANADA ", "", "canada ", "Chile "},
     {{"Canada ", 3}, {"", 0}, {"", 0}, {"", 0}, {"Chile ", 1}}},
    {"CaseFolds", {"Canada ", "canada "}, {{"Canada ", 2}, {"", 0}}},
    {"FirstSpellingKept", {"CANADA ", "Canada "}, {{"CANADA ", 2}, {"", 0}}},
    {"BlanksCount", {"Canada ", "Canada  "}, {{"Canada ", 1}, {"Canada  ", 1}}},
    {"FoldsAcrossOthers",
     {"Peru ", "Chile ", "PERU ", "chile ", "peru "},
     {{"Peru ", 3}, {"Chile ", 2}, {"", 0}, {"", 0}, {"", 0}}},
    // UTF-8 Ö is C3 96 in both spellings; ö is C3 B6.
    {"HighBytesSame",
     {"\xC3\x96sterreich ", "\xC3\x96STERREICH "},
     {{"\xC3\x96sterreich ", 2}, {"", 0}}},
    {"HighBytesDiffer",
     {"\xC3\x96sterreich ", "\xC3\xB6sterreich "},
     {{"\xC3\x96sterreich ", 1}, {"\xC3\xB6sterreich ", 1}}},
    // Latin-1 Ö and ö: no locale makes them one name.
    {"Latin1Differ",
     {"\xD6sterreich ", "\xF6sterreich "},
     {{"\xD6sterreich ", 1}, {"\xF6sterreich ", 1}}},
    {"EmptyNeverAbsorbs", {"", "Peru ", "", "PERU "}, {{"", 0}, {"Peru ", 2}, {"", 0}, {"", 0}}},
    {"EmptyNeverAbsorbed", {"Chile ", ""}, {{"Chile ", 1}, {"", 0}}},
    {"PrefixStaysApart", {"Chile ", "Chile"}, {{"Chile ", 1}, {"Chile", 1}}},
    // Long names that agree at both ends and differ, or differ in case
    // only, in the middle; and names of every size up to one word long.
    {"LongNamesMiddle",
     {"Republic of North Korea ", "Republic of South Korea ", "REPUBLIC OF north KOREA "},
     {{"Republic of North Korea ", 2}, {"Republic of South Korea ", 1}, {"", 0}}},
    {"ShortNamesBySize",
     {"a", "ab", "abc", "abd", "abcd", "abce", "abcdefg", "abcdefh", "A", "ABC", "ABCDEFG"},
     {{"a", 2},
      {"ab", 1},
      {"abc", 2},
      {"abd", 1},
      {"abcd", 1},
      {"abce", 1},
      {"abcdefg", 2},
      {"abcdefh", 1},
      {"", 0},
      {"", 0},
      {"", 0}}},
    {"SingleEntry", {"Chile "}, {{"Chile ", 1}}},
    {"NoEntries", {}, {}},
};

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, FoldsIntoFirstOccurrence) {
  const MergeCase& c = GetParam();
  auto rs = NewRun();
  for (const std::string& name : c.lines) AddCountry(*rs, name);
  EndScan(*rs);
  const int32_t slot = rs->table.entry_count;
  ASSERT_EQ(slot, static_cast<int32_t>(c.lines.size()) + 1);

  MergeNames(*rs);

  EXPECT_EQ(rs->table.entry_count, slot);
  EXPECT_EQ(rs->table.next_free, slot);
  for (int32_t i = 1; i < slot; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const Entry& want = c.after[i - 1];
    EXPECT_EQ(rs->table[i].name, want.name);
    if (!want.name.empty()) {
      EXPECT_EQ(rs->table[i].count, want.count);
    }
  }
  EXPECT_EQ(rs->table[slot].name, "");
  EXPECT_EQ(rs->table[slot].count, 0);
}

INSTANTIATE_TEST_SUITE_P(All, MergeTest, testing::ValuesIn(kMergeCases),
                         [](const testing::TestParamInfo<MergeCase>& info) {
                           return std::string(info.param.label);
                         });

// Every byte against the byte that differs from it in the case bit (32):
// only the pairs of letters a to z and A to Z are one name.
TEST(MergeNamesTest, FoldsOnlyAsciiLetters) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b), flipped = static_cast<char>(b ^ 32);
    const bool letter = (b | 32) >= 'a' && (b | 32) <= 'z';
    SCOPED_TRACE("byte " + std::to_string(b));
    auto rs = NewRun();
    AddCountry(*rs, std::string("Land ") + c + "x ");
    AddCountry(*rs, std::string("LAND ") + flipped + "X ");
    EndScan(*rs);
    MergeNames(*rs);
    EXPECT_EQ(rs->table[1].count, letter ? 2 : 1);
    EXPECT_EQ(rs->table[2].name.empty(), letter);
  }
}

TEST(MergeNamesTest, AddsTheLaterCount) {
  auto rs = NewRun();
  AddCountry(*rs, "Peru ");
  AddCountry(*rs, "PERU ");
  EndScan(*rs);
  rs->table[1].count = 5;
  rs->table[2].count = 7;
  MergeNames(*rs);
  EXPECT_EQ(Named(*rs, rs->table.entry_count), (std::vector<Entry>{{"Peru ", 12}}));
}

TEST(MergeNamesTest, CountOverflowFails) {
  auto rs = NewRun();
  AddCountry(*rs, "Peru ");
  AddCountry(*rs, "peru ");
  EndScan(*rs);
  rs->table[1].count = std::numeric_limits<int32_t>::max();
  try {
    MergeNames(*rs);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), "EIntOverflow");
    EXPECT_EQ(f.description(), "Arithmetic overflow");
  }
}

// --- Storing and folding --------------------------------------------------

TEST(AddCountryTest, StoresInReadingOrder) {
  auto rs = NewRun();
  AddCountry(*rs, "Chile ");
  AddCountry(*rs, "");
  AddCountry(*rs, "CHILE ");
  EXPECT_EQ(rs->table.next_free, 4);
  EXPECT_EQ(Named(*rs, 3), (std::vector<Entry>{{"Chile ", 1}, {"CHILE ", 1}}));
  EXPECT_EQ(rs->table[2].name, "");
  EXPECT_EQ(rs->table[2].count, 1);
}

// 4999 lines fit as they are, duplicates and all, and entry 5000 is left as
// the exchange slot.
TEST(AddCountryTest, FullRunFitsWithoutFolding) {
  auto rs = NewRun();
  for (int32_t i = 1; i <= kCapacity; ++i) AddCountry(*rs, i % 2 ? "Chile " : "CHILE ");
  EXPECT_EQ(rs->table.next_free, TallyTable::kSize);
  for (int32_t i = 1; i <= kCapacity; ++i) {
    ASSERT_EQ(rs->table[i].name, i % 2 ? "Chile " : "CHILE ") << "entry " << i;
    ASSERT_EQ(rs->table[i].count, 1) << "entry " << i;
  }

  EndScan(*rs);
  MergeNames(*rs);
  OrderNames(*rs);
  EXPECT_EQ(rs->table.entry_count, TallyTable::kSize);
  EXPECT_EQ(Named(*rs, TallyTable::kSize), (std::vector<Entry>{{"Chile ", kCapacity}}));
  EXPECT_EQ(rs->table[TallyTable::kSize].name, "");
  EXPECT_EQ(rs->table[TallyTable::kSize].count, 0);
}

// The line after a full table folds it: duplicates into their first
// occurrence, empty entries dropped, the rest in their order, then the line.
TEST(AddCountryTest, FullTableFoldsThenAdds) {
  const char* const cycle[] = {"Chile ", "", "Peru ", "PERU ", "chile ", "Brazil "};
  auto rs = NewRun();
  int32_t chile = 0, peru = 0, brazil = 0;
  for (int32_t i = 0; i < kCapacity; ++i) {
    int k = i % 6;
    AddCountry(*rs, cycle[k]);
    chile += k == 0 || k == 4;
    peru += k == 2 || k == 3;
    brazil += k == 5;
  }
  AddCountry(*rs, "Canada ");

  EXPECT_EQ(rs->table.next_free, 5);
  EXPECT_EQ(Named(*rs, TallyTable::kSize),
            (std::vector<Entry>{
                {"Chile ", chile}, {"Peru ", peru}, {"Brazil ", brazil}, {"Canada ", 1}}));
}

// Lines of 30 names, far more than the table holds: folds happen on the way,
// and the merged table shows every name once, with all its lines counted.
TEST(AddCountryTest, LongRunCountsEveryLine) {
  const std::vector<std::string> names = {
      "Sweden ",  "Canada ",      "Brazil ",   "Japan ",   "\xC3\x96sterreich ",
      "Peru ",    "Germany ",     "Chile ",    "Kenya ",   "United States ",
      "Norway ",  "Argentina ",   "Egypt ",    "India ",   "Mexico ",
      "Finland ", "Ireland ",     "Portugal ", "Spain ",   "Korea Republic of ",
      "Vietnam ", "New Zealand ", "Poland ",   "Iceland ", "Netherlands ",
      "Denmark ", "Greece ",      "Turkey ",   "Nigeria ", "Niger ",
  };
  auto respell = [](std::string name, int variant) {
    for (char& c : name) {
      if (variant == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (variant == 2 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return name;
  };

  auto rs = NewRun();
  std::vector<int32_t> expected(names.size(), 0);
  for (int i = 0; i < 20000; ++i) {
    if (i % 97 == 96) {
      AddCountry(*rs, "");  // a country line without " ("
      continue;
    }
    std::size_t k = static_cast<std::size_t>(i) % names.size();
    int variant = static_cast<int>((static_cast<std::size_t>(i) / names.size()) % 3);
    AddCountry(*rs, respell(names[k], variant));
    ++expected[k];
  }
  EndScan(*rs);
  MergeNames(*rs);

  std::vector<Entry> want;
  for (std::size_t k = 0; k < names.size(); ++k) want.push_back({names[k], expected[k]});
  EXPECT_EQ(Named(*rs, rs->table.entry_count), want);
}

TEST(AddCountryTest, FoldFreesTheLastEntry) {
  for (std::string extra : {"LAND 1 ", ""}) {
    SCOPED_TRACE("4999th line \"" + extra + "\"");
    auto rs = NewRun();
    for (int n = 1; n < kCapacity; ++n) AddCountry(*rs, LandName(n));
    AddCountry(*rs, extra);
    AddCountry(*rs, "Peru ");
    EXPECT_EQ(rs->table.next_free, TallyTable::kSize);
    EXPECT_EQ(rs->table[kCapacity].name, "Peru ");
    EXPECT_EQ(rs->table[1].count, extra.empty() ? 1 : 2);
  }
}

TEST(AddCountryTest, TooManyDifferentNamesFail) {
  auto rs = NewRun();
  for (int n = 1; n <= kCapacity; ++n) AddCountry(*rs, LandName(n));
  try {
    AddCountry(*rs, LandName(kCapacity + 1));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), "ETallyTableFull");
    EXPECT_EQ(f.description(), "Tally table full: more than 4999 different country names");
  }
}

TEST(AddCountryTest, FullOfDifferentNamesStillCountsKnownNames) {
  auto rs = NewRun();
  for (int n = 1; n <= kCapacity; ++n) AddCountry(*rs, LandName(n));
  // The table is full of different names: a name it holds is counted where
  // it stands, and an empty one, which is never printed, is let go.
  for (int round = 0; round < 3; ++round) {
    AddCountry(*rs, "land 1 ");
    AddCountry(*rs, "");
    AddCountry(*rs, LandName(kCapacity));
  }
  EndScan(*rs);
  MergeNames(*rs);
  EXPECT_EQ(rs->table.entry_count, TallyTable::kSize);
  const std::vector<Entry> named = Named(*rs, rs->table.entry_count);
  ASSERT_EQ(named.size(), static_cast<std::size_t>(kCapacity));
  EXPECT_EQ(named[0], (Entry{LandName(1), 4}));
  EXPECT_EQ(named[1], (Entry{LandName(2), 1}));
  EXPECT_EQ(named[kCapacity - 1], (Entry{LandName(kCapacity), 4}));
  EXPECT_TRUE(rs->table[TallyTable::kSize].name.empty());
}

// --- Limits ---------------------------------------------------------------

TEST(TallyTableTest, IndexesOneTo5000) {
  auto rs = NewRun();
  const TallyTable& ct = rs->table;
  EXPECT_NO_THROW(rs->table[1]);
  EXPECT_NO_THROW(rs->table[TallyTable::kSize]);
  EXPECT_NO_THROW(ct[TallyTable::kSize]);
  for (int32_t i : {0, -1, TallyTable::kSize + 1, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE("index " + std::to_string(i));
    try {
      rs->table[i];
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), "ERangeError");
    }
    EXPECT_THROW(ct[i], Failure);
  }
}

TEST(TallyTableTest, CountersStayInRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(AddCounts(kMax - 1, 1), kMax);
  EXPECT_EQ(AddCounts(kMin, 0), kMin);
  EXPECT_THROW(AddCounts(kMax, 1), Failure);
  EXPECT_THROW(AddCounts(kMin, -1), Failure);
}

TEST(UpperCaseTest, OnlyAsciiLetters) {
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    char want = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : c;
    ASSERT_EQ(UpperCase(c), want) << "byte " << b;
  }
  EXPECT_EQ(UpperCase(std::string("a\0z\xE4{`", 6)), std::string("A\0Z\xE4{`", 6));
  EXPECT_EQ(UpperCase(""), "");
}

}  // namespace
