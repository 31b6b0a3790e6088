// The log scanner: what one plus line gives (dates, system name, country
// entries, blocked count), and the scan of whole logs with the search for the
// first date of the run.
#include "scan_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "entries.h"
#include "run_state.h"

namespace {

using namespace std::string_literals;

// The run state as start-up leaves it.
std::unique_ptr<RunState> NewRun() {
  auto rs = std::make_unique<RunState>();
  rs->table[1] = countrec{};
  rs->table.next_free = 1;
  return rs;
}

// Entries 1 to next free - 1, in table order.
std::vector<Entry> Entries(const RunState& rs) {
  std::vector<Entry> entries;
  for (int32_t i = 1; i < rs.table.next_free; ++i)
    entries.push_back({rs.table[i].name, rs.table[i].count});
  return entries;
}

std::vector<Entry> Countries(const std::vector<std::string>& names) {
  std::vector<Entry> entries;
  for (const std::string& name : names) entries.push_back({name, 1});
  return entries;
}

// --- One plus line ----------------------------------------------------------

// What the state holds before each line: a line that is no system-name line
// leaves kEarlierName, and one that is no blocked-connection line leaves the
// count at 0.
const std::string kEarlierName = "Earlier Board";

struct PlusLineCase {
  const char* label;
  std::string line;
  std::string latest_date;
  std::string system_name;
  std::vector<std::string> countries;  // names of the entries added, in order
  int32_t blocked;
};

void PrintTo(const PlusLineCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class PlusLineTest : public ::testing::TestWithParam<PlusLineCase> {};

TEST_P(PlusLineTest, FoldsIntoRunState) {
  const PlusLineCase& c = GetParam();
  auto rs = NewRun();
  rs->latest_date = "earlier";
  rs->system_name = kEarlierName;

  ScanPlusLine(*rs, c.line);

  EXPECT_EQ(rs->latest_date, c.latest_date);
  EXPECT_EQ(rs->system_name, c.system_name);
  EXPECT_EQ(Entries(*rs), Countries(c.countries));
  EXPECT_EQ(rs->blocked_count, c.blocked);
}

const PlusLineCase kPlusLines[] = {
    // Lines as the server writes them.
    {"country",
     "+ 2024-01-05 10:15 -Country  Norway (NO)",
     "2024-01-05",
     kEarlierName,
     {"Norway "},
     0},
    {"country_of_two_words",
     "+ 2024-01-05 10:15 -Country  United Kingdom (GB)",
     "2024-01-05",
     kEarlierName,
     {"United Kingdom "},
     0},
    {"system_name",
     "+ 2024-01-05 10:14 -S: NUL SYS Harbour Board",
     "2024-01-05",
     "Harbour Board",
     {},
     0},
    {"blocked", "+ 2024-01-05 10:16 -Blocked connection", "2024-01-05", kEarlierName, {}, 1},
    {"country_and_blocked",
     "+ 2024-01-05 10:17 -Country  Chile (CL) -Blocked connection",
     "2024-01-05",
     kEarlierName,
     {"Chile "},
     1},
    {"system_name_then_country",
     "+ 2024-01-05 10:18 -S: NUL SYS Harbour -Country  Peru (PE)",
     "2024-01-05",
     "Harbour -Country  Peru (PE)",
     {"Peru "},
     0},
    {"no_marker", "+ 2024-01-06 00:01 link closed", "2024-01-06", kEarlierName, {}, 0},

    // The date: the ten bytes after the first two, whatever those are.
    {"no_blank_after_plus", "+2024-01-05 x", "024-01-05 ", kEarlierName, {}, 0},
    {"short_date", "+ 10:20", "10:20", kEarlierName, {}, 0},
    {"plus_alone", "+", "", kEarlierName, {}, 0},
    {"plus_and_one_byte", "+x", "", kEarlierName, {}, 0},
    {"plus_and_two_bytes", "+xy", "y", kEarlierName, {}, 0},
    {"date_holds_marker", "+ -Blocked connection", "-Blocked c", kEarlierName, {}, 1},
    {"nul_bytes",
     "+ 2024\0\x1a-01 -Country  Ch\0le (CL)"s,
     "2024\0\x1a-01 "s,
     kEarlierName,
     {"Ch\0le "s},
     0},

    // The system name: all after the first "NUL SYS ".
    {"system_cut_at_first_nul_sys",
     "+ 2024-01-05 NUL SYS a -S: NUL SYS b",
     "2024-01-05",
     "a -S: NUL SYS b",
     {},
     0},
    {"system_marker_twice",
     "+ 2024-01-05 -S: NUL SYS a -S: NUL SYS b",
     "2024-01-05",
     "a -S: NUL SYS b",
     {},
     0},
    {"system_name_empty", "+ 2024-01-05 -S: NUL SYS ", "2024-01-05", "", {}, 0},
    {"nul_sys_without_marker", "+ 2024-01-05 NUL SYS Harbour", "2024-01-05", kEarlierName, {}, 0},

    // The country name: from after the first "Country  " up to and
    // including the blank of the first " (".
    {"country_marker_twice",
     "+ 2024-01-05 -Country  Chile (CL) -Country  Peru (PE)",
     "2024-01-05",
     kEarlierName,
     {"Chile "},
     0},
    {"name_after_first_two_blanks",
     "+ 2024-01-05 Country  Peru (PE) -Country  Chile (CL)",
     "2024-01-05",
     kEarlierName,
     {"Peru "},
     0},
    {"name_without_paren", "+ 2024-01-05 -Country  Chile(CL)", "2024-01-05", kEarlierName, {""}, 0},
    {"name_empty_before_paren", "+ 2024-01-05 -Country  (XX)", "2024-01-05", kEarlierName, {""}, 0},
    {"name_of_one_blank", "+ 2024-01-05 -Country   (XX)", "2024-01-05", kEarlierName, {" "}, 0},
    {"name_after_single_blank",
     "+ 2024-01-05 -Country Chile (CL)",
     "2024-01-05",
     kEarlierName,
     {"Chile "},
     0},
    {"name_after_single_blank_ends_at_paren",
     "+ 2024-01-05 -Country Chile(CL) x (y)",
     "2024-01-05",
     kEarlierName,
     {"Chile(CL) x "},
     0},

    // Blocked connections: a substring test, once per line.
    {"blocked_plural", "+ 2024-01-05 -Blocked connections", "2024-01-05", kEarlierName, {}, 1},
    {"blocked_twice",
     "+ 2024-01-05 -Blocked connection -Blocked connection",
     "2024-01-05",
     kEarlierName,
     {},
     1},

    // Each step sees only what the earlier cuts left.
    {"country_before_system",
     "+ 2024-01-05 -Country  Peru (PE) -S: NUL SYS Harbour",
     "2024-01-05",
     "Harbour",
     {},
     0},
    {"blocked_before_system",
     "+ 2024-01-05 -Blocked connection -S: NUL SYS Harbour",
     "2024-01-05",
     "Harbour",
     {},
     0},
    {"blocked_before_country",
     "+ 2024-01-05 -Blocked connection -Country  Chile (CL)",
     "2024-01-05",
     kEarlierName,
     {"Chile "},
     0},
    {"blocked_after_country_name",
     "+ 2024-01-05 -Country  Chile (-Blocked connection)",
     "2024-01-05",
     kEarlierName,
     {"Chile "},
     1},
    {"country_marker_inside_system_cut",
     "+ 2024-01-05 -Country NUL SYS x -S: NUL SYS Harbour",
     "2024-01-05",
     "x -S: NUL SYS Harbour",
     {},
     0},

    // Bytes are compared as they are.
    {"lower_case_markers",
     "+ 2024-01-05 -s: nul sys a -country  Chile (CL) -blocked connection",
     "2024-01-05",
     kEarlierName,
     {},
     0},
    {"marker_without_blank",
     "+ 2024-01-05 -CountryChile (CL) -S: NUL SYS",
     "2024-01-05",
     kEarlierName,
     {},
     0},

};

INSTANTIATE_TEST_SUITE_P(Lines, PlusLineTest, ::testing::ValuesIn(kPlusLines),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ScanPlusLine, AddsEntriesAndCountsInLineOrder) {
  auto rs = NewRun();
  for (const char* line :
       {"+ 1 -Country  Norway (NO)", "+ 2 -Blocked connection", "+ 3 -Country  Chile(CL)",
        "+ 4 -Country  norway (NO) -Blocked connection"})
    ScanPlusLine(*rs, line);
  EXPECT_EQ(Entries(*rs), Countries({"Norway ", "", "norway "}));
  EXPECT_EQ(rs->table.next_free, 4);
  EXPECT_EQ(rs->blocked_count, 2);
  EXPECT_EQ(rs->latest_date, "4 -Country");
}

// --- Whole logs ---------------------------------------------------------------

class ScanLogTest : public ::testing::Test {
 protected:
  // Writes `bytes` as the log `name`, opens it as the run's log and scans it.
  void Scan(const std::string& name, const std::string& bytes) {
    dir_.Write(name, bytes);
    rs_->log.Open(dir_ / name);
    ScanLog(*rs_);
    EXPECT_FALSE(rs_->log.is_open()) << name;
    EXPECT_EQ(rs_->table.entry_count, rs_->table.next_free) << name;
  }

  TempDir dir_;
  std::unique_ptr<RunState> rs_ = NewRun();
};

TEST_F(ScanLogTest, FirstDateFromFirstPlusLineWithDate) {
  Scan("zor.2024314.log", "  welcome\n+\n+ 2024-01-05 00:03 -S: NUL SYS Harbour\n");
  EXPECT_EQ(rs_->first_date, "2024-01-05");
  EXPECT_TRUE(rs_->first_date_flag);
  EXPECT_EQ(rs_->latest_date, "2024-01-05");
  EXPECT_EQ(rs_->system_name, "Harbour");
}

// The search takes only the date: the main pass reads every line again, the
// one that ended the search included, and counts each once.
TEST_F(ScanLogTest, MainPassReadsWholeLogAfterSearch) {
  Scan("zor.2024314.log",
       "+ 2024-01-05 00:01 -Country  Norway (NO) -Blocked connection\r\n"
       "+ 2024-01-05 00:02 -Country  Chile (CL)\r\n"
       "+\r\n");
  EXPECT_EQ(rs_->first_date, "2024-01-05");
  EXPECT_EQ(Entries(*rs_), Countries({"Norway ", "Chile "}));
  EXPECT_EQ(rs_->blocked_count, 1);
  EXPECT_EQ(rs_->latest_date, "");  // the last plus line gives an empty date
}

TEST_F(ScanLogTest, CarriesStateAcrossLogs) {
  Scan("zor.2024314.log",
       "  2024-03-14 00:00 Log opened\n"
       "+ 2024-03-14 00:00 -S: NUL SYS Harbour\n"
       "+ 2024-03-14 00:23 -Blocked connection from 198.51.100.244\n"
       "+ 2024-03-14 00:29 -Country  Germany (DE)\n");
  EXPECT_EQ(rs_->first_date, "2024-03-14");
  EXPECT_EQ(rs_->latest_date, "2024-03-14");

  Scan("zor.2024315.log",
       "+ 2024-03-15 00:18 -Country  CANADA (CA)\r"
       "+ 2024-03-15 00:40 -Blocked connection from 198.51.100.7\r");
  EXPECT_EQ(rs_->first_date, "2024-03-14");
  EXPECT_EQ(rs_->latest_date, "2024-03-15");
  EXPECT_EQ(rs_->system_name, "Harbour");
  EXPECT_EQ(rs_->blocked_count, 2);

  Scan("zor.2024316.log",
       "+ 2024-03-16 00:00 -S: NUL SYS Harbour Light\n"
       "+ 2024-03-16 00:05 -Country  Germany (DE)");  // no line end
  EXPECT_EQ(rs_->first_date, "2024-03-14");
  EXPECT_EQ(rs_->latest_date, "2024-03-16");
  EXPECT_EQ(rs_->system_name, "Harbour Light");
  EXPECT_EQ(rs_->blocked_count, 2);
  EXPECT_EQ(Entries(*rs_), Countries({"Germany ", "CANADA ", "Germany "}));
  EXPECT_EQ(rs_->table.entry_count, 4);
}

TEST_F(ScanLogTest, FollowingDayWithoutPlusLinesChangesNothing) {
  Scan("zor.2024314.log",
       "+ 2024-03-14 00:00 -S: NUL SYS Harbour\n"
       "+ 2024-03-14 00:23 -Blocked connection\n"
       "+ 2024-03-14 00:29 -Country  Germany (DE)\n");
  const std::string empty_logs[] = {
      "",
      "  2024-03-15 -Country  Chile (CL)\r\n\n + 2024-03-15 -Blocked connection\n-S: NUL SYS x",
  };
  for (const std::string& log : empty_logs) {
    SCOPED_TRACE(::testing::PrintToString(log));
    rs_->table.entry_count = 0;
    Scan("zor.2024315.log", log);
    EXPECT_EQ(rs_->first_date, "2024-03-14");
    EXPECT_EQ(rs_->latest_date, "2024-03-14");
    EXPECT_EQ(rs_->system_name, "Harbour");
    EXPECT_EQ(rs_->blocked_count, 1);
    EXPECT_EQ(Entries(*rs_), Countries({"Germany "}));
  }
}

// A first log that gives no date leaves the search to the next log of the run.
TEST_F(ScanLogTest, FirstLogWithoutDateLeavesSearchToNextLog) {
  for (const std::string& first : {""s, "  welcome\n+\n+x\r\n x\n"s}) {
    SCOPED_TRACE(::testing::PrintToString(first));
    rs_ = NewRun();
    rs_->latest_date = "earlier";

    Scan("zor.2024314.log", first);
    EXPECT_EQ(rs_->first_date, "");
    EXPECT_FALSE(rs_->first_date_flag);
    EXPECT_EQ(rs_->latest_date, first.empty() ? "earlier" : "");

    Scan("zor.2024315.log", "+\n+ 2024-03-15 00:18 -Country  Chile (CL)\n");
    EXPECT_EQ(rs_->first_date, "2024-03-15");
    EXPECT_TRUE(rs_->first_date_flag);
    EXPECT_EQ(Entries(*rs_), Countries({"Chile "}));

    Scan("zor.2024316.log", "+ 2024-03-16 00:00\n");
    EXPECT_EQ(rs_->first_date, "2024-03-15");
    EXPECT_EQ(rs_->latest_date, "2024-03-16");
  }
}

// Once the first date is found, a later log is read once and not searched.
TEST_F(ScanLogTest, FirstDateNeverChangesAfterSearch) {
  Scan("zor.2024314.log", "+ 2024-03-14\n");
  Scan("zor.2024315.log", "+ 2024-03-15 -Country  Chile (CL)\n");
  EXPECT_EQ(rs_->first_date, "2024-03-14");
  EXPECT_EQ(Entries(*rs_), Countries({"Chile "}));
}

}  // namespace
