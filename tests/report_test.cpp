// The report's layout, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "run_state.h"
#include "tally_table.h"
#include "write_report.h"

namespace {

// The report of a run on "Harbour Light BBS" from 5 to 7 January 2024 with
// three countries and 7 blocked connections.
const char kHarbourReport[] =
    "\n"
    "                               Harbour Light BBS                              \n"
    "                            Connections by Country                            \n"
    "\n"
    "                         2024-01-05 through 2024-01-07                        \n"
    "\n"
    "           -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-          \n"
    "\n"
    "       Canada                                                      3\n"
    "       Germany                                                     12\n"
    "       United States                                               1\n"
    "\n"
    "           -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-          \n"
    "\n"
    "       Blocked Connections                                         7\n"
    "\n"
    "           -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-          \n"
    "\n"
    "                 Tavisk Zembra Country Count v2.1.1.4 Linux/64                \n"
    "                                Orlund(Tavisk)                                \n";

// The separator as Lines returns it, without its LF: 78 bytes, blanks at both ends included.
const std::string kSeparatorLine =
    "           -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-          ";

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The run state of the Harbour Light report, as merging and ordering leave
// it: entry count 17, three names among empty entries.
std::unique_ptr<RunState> HarbourRun() {
  auto rs = std::make_unique<RunState>();
  rs->platform_label = "Linux/64";
  rs->version_string = "2.1.1.4";
  rs->system_name = "Harbour Light BBS";
  rs->first_date = "2024-01-05";
  rs->latest_date = "2024-01-07";
  rs->blocked_count = 7;
  TallyTable& t = rs->table;
  // Entries run from 1 to 16; 17 is the slot past the last one, so no name may be put there.
  t.next_free = t.entry_count = 17;
  // The names stay empty but the counts are 1, so a report that skipped entries by a zero count
  // instead of an empty name would print blank countries.
  for (int32_t i = 1; i < 17; ++i) t[i].count = 1;  // emptied by merging
  // Names carry the blank that the scanner leaves at their end, and it counts towards the 55 bytes
  // of the name column.
  t[1] = countrec{"Canada ", 3};
  t[4] = countrec{"Germany ", 12};
  t[5] = countrec{"United States ", 1};
  return rs;
}

// The lines of a report, each without its LF. Every line, the last one
// included, must end in one.
std::vector<std::string> Lines(const std::string& report) {
  std::vector<std::string> lines;
  // The empty case is tested first because back() on an empty string is undefined. Without this
  // check, text after the last LF would be lost unseen, since the loop below collects only what an
  // LF ends.
  EXPECT_EQ(report.empty() ? '\0' : report.back(), '\n') << "report does not end in LF";
  std::size_t start = 0;
  for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(report.substr(start, end - start));
  return lines;
}

TEST(FormatReportTest, Example) {
  auto rs = HarbourRun();
  std::string report = FormatReport(*rs);
  EXPECT_EQ(report.size(), 917u);
  EXPECT_EQ(report, kHarbourReport);
}

TEST(FormatReportTest, NoPrintedEntry) {
  std::vector<std::string> expected = Lines(kHarbourReport);
  expected.erase(expected.begin() + 8, expected.begin() + 11);  // the three entries

  // No country line at all, and only empty names.
  for (int32_t entry_count : {1, 4}) {
    // Entry count 1 means that the table has no entries at all; 4 means three entries, here all
    // without a name.
    SCOPED_TRACE("entry count " + std::to_string(entry_count));
    auto rs = HarbourRun();
    // Empty entries get count 1 and the slot gets 0, so none of these counts may bring a line into
    // the report.
    for (int32_t i = 1; i <= 17; ++i) rs->table[i] = countrec{"", i == entry_count ? 0 : 1};
    rs->table.next_free = rs->table.entry_count = entry_count;

    std::vector<std::string> lines = Lines(FormatReport(*rs));
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], kSeparatorLine);
  }
}

TEST(FormatReportTest, MergedEntriesLeaveNoGap) {
  auto rs = HarbourRun();
  TallyTable& t = rs->table;
  // Clears the table HarbourRun filled, the slot included, so that the names below start again at
  // entry 1.
  for (int32_t i = 1; i <= 17; ++i) t[i] = countrec{};
  t.next_free = 1;
  for (const char* name : {"Canada ", "CANADA ", "", "canada ", "Chile "}) AddCountry(*rs, name);
  // entry_count is brought up to next_free by hand once the last name is in, before MergeNames
  // works on the table.
  t.entry_count = t.next_free;
  MergeNames(*rs);

  std::vector<std::string> lines = Lines(FormatReport(*rs));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[7], "");
  // The three spellings of Canada make one line under the first of them. Its 7 bytes and 48 blanks
  // fill the column of 55, and Chile follows directly although merged and empty entries lay
  // between.
  EXPECT_EQ(lines[8], Blanks(7) + "Canada " + Blanks(48) + Blanks(5) + "3");
  EXPECT_EQ(lines[9], Blanks(7) + "Chile " + Blanks(49) + Blanks(5) + "1");
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], kSeparatorLine);
}

// --- Centring -------------------------------------------------------------

struct CentreCase {
  const char* label;
  std::string text;
  std::size_t before;  // blanks
  std::size_t after;
  std::size_t length;  // of the whole line
};

std::ostream& operator<<(std::ostream& os, const CentreCase& c) { return os << c.label; }

// The line is 78 bytes wide, and when the blanks do not divide evenly the extra one goes before
// the text: 17 bytes leave 61 blanks, 31 before and 30 after. From 78 bytes on there are no
// blanks, and longer text is not cut. Widths count bytes, not characters.
const CentreCase kCentreCases[] = {
    {"Empty", "", 39, 39, 78},
    {"Length1", "x", 39, 38, 78},
    {"Length17", "Harbour Light BBS", 31, 30, 78},
    {"Length22", std::string(22, 'x'), 28, 28, 78},
    {"Length23", std::string(23, 'x'), 28, 27, 78},
    {"Length76", std::string(76, 'x'), 1, 1, 78},
    {"Length77", std::string(77, 'x'), 1, 0, 78},
    {"Length78", std::string(78, 'x'), 0, 0, 78},
    {"Length79", std::string(79, 'x'), 0, 0, 79},
    {"Length200", std::string(200, 'x'), 0, 0, 200},
    // ü is two bytes in UTF-8: eleven bytes, an odd length.
    {"BytesAbove127", "Z\xC3\xBCrich BBS", 34, 33, 78},
};

class CentreTest : public testing::TestWithParam<CentreCase> {};

TEST_P(CentreTest, SystemNameLine) {
  const CentreCase& c = GetParam();
  auto rs = HarbourRun();
  rs->system_name = c.text;
  std::vector<std::string> lines = Lines(FormatReport(*rs));
  // Asserted, not just expected, because the lines are indexed next.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[1], Blanks(c.before) + c.text + Blanks(c.after));
  EXPECT_EQ(lines[1].size(), c.length);
}

INSTANTIATE_TEST_SUITE_P(All, CentreTest, testing::ValuesIn(kCentreCases),
                         [](const testing::TestParamInfo<CentreCase>& info) {
                           return std::string(info.param.label);
                         });

// An empty date leaves " through " with both its blanks, and the centring counts them: with both
// dates empty, 9 bytes leave 69 blanks, 35 before and 34 after.
TEST(FormatReportTest, DateLine) {
  struct {
    const char* first;
    const char* latest;
    std::string line;
  } cases[] = {
      {"", "2024-01-07", Blanks(30) + " through 2024-01-07" + Blanks(29)},
      {"2024-01-05", "", Blanks(30) + "2024-01-05 through " + Blanks(29)},
      {"", "", Blanks(35) + " through " + Blanks(34)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("first \"") + c.first + "\", latest \"" + c.latest + "\"");
    auto rs = HarbourRun();
    rs->first_date = c.first;
    rs->latest_date = c.latest;
    std::vector<std::string> lines = Lines(FormatReport(*rs));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[4], c.line);
  }
}

// --- Entry and blocked lines ------------------------------------------------

TEST(FormatReportTest, EntryLine) {
  const std::string name55 = std::string(54, 'N') + " ";
  const std::string name60 = std::string(59, 'L') + " ";
  const std::string high = "\xC3\x96sterreich ";  // 12 bytes
  struct {
    const char* label;
    std::string name;
    int32_t count;
    std::string line;
  } cases[] = {
      {"55 bytes", name55, 3, Blanks(7) + name55 + Blanks(5) + "3"},
      {"60 bytes", name60, 12, Blanks(7) + name60 + Blanks(5) + "12"},
      {"bytes above 127", high, 4999, Blanks(7) + high + Blanks(43) + Blanks(5) + "4999"},
      {"no blank", "Chile", 2147483647,
       Blanks(7) + "Chile" + Blanks(50) + Blanks(5) + "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto rs = HarbourRun();
    // Replaces Germany, the middle entry, so that the checks on Canada and United States show that
    // an overlong name leaves its neighbours' lines alone.
    rs->table[4] = countrec{c.name, c.count};
    std::vector<std::string> lines = Lines(FormatReport(*rs));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[8], Blanks(7) + "Canada " + Blanks(48) + Blanks(5) + "3");
    EXPECT_EQ(lines[9], c.line);
    EXPECT_EQ(lines[10], Blanks(7) + "United States " + Blanks(41) + Blanks(5) + "1");
  }
}

// Zero is printed like any other number, and the largest int32_t value must come out whole.
TEST(FormatReportTest, BlockedLine) {
  for (int32_t blocked : {0, 2147483647}) {
    SCOPED_TRACE("blocked " + std::to_string(blocked));
    auto rs = HarbourRun();
    rs->blocked_count = blocked;
    std::vector<std::string> lines = Lines(FormatReport(*rs));
    ASSERT_EQ(lines.size(), 20u);
    // The label's 19 bytes and 41 blanks make 60, the same as name column and gap together, so
    // this count stands in the column of the country counts.
    EXPECT_EQ(lines[14], Blanks(7) + "Blocked Connections" + Blanks(41) + std::to_string(blocked));
  }
}

}  // namespace
