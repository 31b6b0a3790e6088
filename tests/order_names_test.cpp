// Name ordering: the exchanges it makes and the order they leave.
#include "order_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run_state.h"
#include "tally_table.h"

namespace {

using Exchanges = std::vector<std::pair<int32_t, int32_t>>;

// Name and count of one table entry. The defaulted comparison takes in both fields, so an exchange
// that moves a name without its count fails the test.
struct Entry {
  std::string name;
  int32_t count;
  bool operator==(const Entry&) const = default;
};

// Printed by gtest when a comparison fails. Bytes outside 32 to 126 come out as hex, so a NUL or a
// UTF-8 byte in a name shows up in the message.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  os << '"';
  for (unsigned char c : e.name) {
    if (c >= 32 && c < 127) {
      os << c;
    } else {
      // The cast makes the stream write a number; an unsigned char would go out as the raw byte.
      // std::dec must follow, or the count after the name would be printed in hex too.
      os << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    }
  }
  return os << "\" " << e.count;
}

// A table holding `entries` at 1 to n, so that the exchange slot is n + 1.
// The slot starts with a name in it, which the ordering must not rely on,
// and the entry after it must stay as it is.
class Ordering {
 public:
  explicit Ordering(const std::vector<Entry>& entries) : rs_(std::make_unique<RunState>()) {
    TallyTable& t = rs_->table;
    int32_t i = 1;
    for (const Entry& e : entries) t[i++] = countrec{e.name, e.count};
    // After the loop i is n + 1, so entry_count lies one past the last entry: six entries give 7.
    // The same index is the exchange slot.
    t.next_free = t.entry_count = i;
    t[i] = countrec{"Leftover ", 7};
    // With kSize - 1 entries the slot is kSize, and there is no entry after it to mark.
    if (i < TallyTable::kSize) t[i + 1] = countrec{"Beyond ", 9};
  }

  Exchanges Run() {
    Exchanges made;
    // The callback gets the two indexes of an exchange. Recording them in order lets a test check
    // the path of the sort as well as its result.
    OrderNames(*rs_, [&](int32_t i, int32_t j) { made.emplace_back(i, j); });
    return made;
  }

  // Entries 1 to n.
  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    for (int32_t i = 1; i < slot(); ++i) out.push_back(At(i));
    return out;
  }

  Entry At(int32_t i) const { return {table()[i].name, table()[i].count}; }
  int32_t slot() const { return table().entry_count; }
  const TallyTable& table() const { return rs_->table; }

 private:
  std::unique_ptr<RunState> rs_;
};

// Checks the state after ordering: the count is unchanged, the slot is blank and the entry after
// it untouched. It reads slot + 1, so it does not suit a full table.
void ExpectSlotEmptied(const Ordering& o, int32_t slot) {
  EXPECT_EQ(o.slot(), slot) << "entry count changed";
  EXPECT_EQ(o.At(slot), (Entry{"", 0}));
  EXPECT_EQ(o.At(slot + 1), (Entry{"Beyond ", 9}));
}

TEST(OrderNamesTest, Example) {
  Ordering o({{"Netherlands ", 4},
              {"Netherlands Antilles ", 1},
              {"", 8},
              {"Germany ", 2},
              {"austria ", 1},
              {"Brazil ", 3}});
  // Germany goes to 1, then austria takes 1 and Germany drops to 5. At 2, Netherlands Antilles
  // gives way to Germany, then Germany to Brazil. At 4, Netherlands gives way to Germany. The two
  // Netherlands names share the key NETHERLA and are never exchanged with each other, and entry 3,
  // which is empty, is passed over.
  EXPECT_EQ(o.Run(), (Exchanges{{1, 4}, {1, 5}, {2, 5}, {2, 6}, {4, 6}}));
  EXPECT_EQ(o.Entries(), (std::vector<Entry>{{"austria ", 1},
                                             {"Brazil ", 3},
                                             {"", 8},
                                             {"Germany ", 2},
                                             {"Netherlands Antilles ", 1},
                                             {"Netherlands ", 4}}));
  ExpectSlotEmptied(o, 7);
}

// In a full table the exchange slot is entry 5000.
TEST(OrderNamesTest, FullTable) {
  std::vector<Entry> entries(TallyTable::kSize - 1, Entry{"", 0});
  entries.front() = {"Zambia ", 1};
  entries.back() = {"Albania ", 2};
  Ordering o(entries);
  ASSERT_EQ(o.slot(), TallyTable::kSize);
  // The entries between the two names are empty and take no part, so a single exchange joins the
  // two ends of the table.
  EXPECT_EQ(o.Run(), (Exchanges{{1, TallyTable::kSize - 1}}));
  EXPECT_EQ(o.At(1), (Entry{"Albania ", 2}));
  EXPECT_EQ(o.At(TallyTable::kSize - 1), (Entry{"Zambia ", 1}));
  // Checked directly, because ExpectSlotEmptied would read the entry after the slot.
  EXPECT_EQ(o.At(TallyTable::kSize), (Entry{"", 0}));
}

struct OrderCase {
  const char* label;
  std::vector<std::string> before;  // names at 1 to n
  std::vector<std::string> after;
  Exchanges exchanges;
};

std::ostream& operator<<(std::ostream& os, const OrderCase& c) { return os << c.label; }

// The length is passed because a string built from a bare pointer would stop at the first NUL.
std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

// The exchanges of a table in strictly descending order: every pair.
Exchanges AllPairs(int32_t n) {
  Exchanges all;
  // For n = 3 this gives {1, 2}, {1, 3}, {2, 3}. After the pass for one i, the smallest name is at
  // i and the rest still descend, so the next pass exchanges at each step again; 8 names make 28
  // exchanges.
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i + 1; j <= n; ++j) all.emplace_back(i, j);
  return all;
}

// Keys are the first eight bytes, upper-cased. "Korea, South " and "Korea, North " differ at byte
// 8 and are exchanged, while "Dominican Republic " and "Dominica " both give DOMINICA and stay as
// they stand.
const OrderCase kOrderCases[] = {
    {"NoEntry", {}, {}, {}},
    {"OneEntry", {"Chile "}, {"Chile "}, {}},
    {"TwoEntries", {"Peru ", "Chile "}, {"Chile ", "Peru "}, {{1, 2}}},
    {"InOrderAlready", {"Chile ", "Peru "}, {"Chile ", "Peru "}, {}},
    {"AllEmpty", {"", "", ""}, {"", "", ""}, {}},
    {"CaseIgnored", {"Brazil ", "austria "}, {"austria ", "Brazil "}, {{1, 2}}},
    {"BlankBeforeLetter", {"Nigeria ", "Niger "}, {"Niger ", "Nigeria "}, {{1, 2}}},
    {"BlankBeforeHyphen", {"Guinea-Bissau ", "Guinea "}, {"Guinea ", "Guinea-Bissau "}, {{1, 2}}},
    {"DigitsBeforeLetters", {"Aruba ", "51st State "}, {"51st State ", "Aruba "}, {{1, 2}}},
    // [ \ ] ^ _ ` lie between Z and a, so they order after every letter.
    {"Bytes91To96AfterLetters",
     {"`Tick ", "_Under ", "^Caret ", "]Close ", "\\Back ", "[Open ", "zambia ", "Abkhazia "},
     {"Abkhazia ", "zambia ", "[Open ", "\\Back ", "]Close ", "^Caret ", "_Under ", "`Tick "},
     AllPairs(8)},
    {"Bytes123To127AfterLetters",
     {"\x7F ", "~Tilde ", "}Close ", "|Bar ", "{Open ", "zulu "},
     {"zulu ", "{Open ", "|Bar ", "}Close ", "~Tilde ", "\x7F "},
     AllPairs(6)},
    {"Bytes123To127AfterBytes91To96",
     {"\x7F ", "{Open ", "`Tick ", "[Open "},
     {"[Open ", "`Tick ", "{Open ", "\x7F "},
     AllPairs(4)},
    // UTF-8 Österreich begins with C3 96: bytes above 127 order last.
    {"BytesAbove127Last",
     {"\xC3\x96sterreich ", "\x7F ", "Zambia "},
     {"Zambia ", "\x7F ", "\xC3\x96sterreich "},
     AllPairs(3)},
    {"EighthByteCounts",
     {"Korea, South ", "Korea, North "},
     {"Korea, North ", "Korea, South "},
     {{1, 2}}},
    {"EightBytesCount",
     {"Dominican Republic ", "Dominica ", "Chile "},
     {"Chile ", "Dominica ", "Dominican Republic "},
     {{1, 3}}},
    {"EqualKeysNotExchanged",
     {"Dominican Republic ", "Dominica "},
     {"Dominican Republic ", "Dominica "},
     {}},
    {"EmptyStaysInPlace", {"Peru ", "", "Chile "}, {"Chile ", "", "Peru "}, {{1, 3}}},
    {"EmptyFirstStays", {"", "Peru ", "Chile "}, {"", "Chile ", "Peru "}, {{2, 3}}},
    {"ShorterKeyFirst",
     {"Korea Republic of ", "Korea "},
     {"Korea ", "Korea Republic of "},
     {{1, 2}}},
    {"ShorterKeyStaysFirst",
     {"Korea ", "Korea Republic of "},
     {"Korea ", "Korea Republic of "},
     {}},
    // NUL is a byte like any other: it ends neither a name nor its key.
    {"NulInsideKey",
     {Bytes("Chad\0Z ", 7), Bytes("Chad\0A ", 7)},
     {Bytes("Chad\0A ", 7), Bytes("Chad\0Z ", 7)},
     {{1, 2}}},
    {"NulAfterPrefix", {Bytes("Mali\0", 5), "Mali"}, {"Mali", Bytes("Mali\0", 5)}, {{1, 2}}},
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

// Counts travel with their names; empty entries keep theirs too.
TEST_P(OrderTest, Orders) {
  const OrderCase& c = GetParam();
  std::vector<Entry> before, after;
  // Counts start at 100 and differ per entry, so each one tells which place its name came from.
  for (std::size_t k = 0; k < c.before.size(); ++k)
    before.push_back({c.before[k], static_cast<int32_t>(100 + k)});
  for (std::size_t p = 0; p < c.after.size(); ++p) {
    const std::string& name = c.after[p];
    std::size_t k = p;  // an empty entry stays where it was
    // Finds the count by the name's first place in `before`, so the names of a case that are not
    // empty must differ from each other.
    if (!name.empty()) k = std::find(c.before.begin(), c.before.end(), name) - c.before.begin();
    after.push_back({name, static_cast<int32_t>(100 + k)});
  }

  Ordering o(before);
  EXPECT_EQ(o.Run(), c.exchanges);
  EXPECT_EQ(o.Entries(), after);
  // The slot follows the last name; for NoEntry it is entry 1.
  ExpectSlotEmptied(o, static_cast<int32_t>(c.before.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(All, OrderTest, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                           // The label becomes part of the test name, so it may hold only letters,
                           // digits and underscores and must be unique in the table.
                           return std::string(info.param.label);
                         });

}  // namespace
