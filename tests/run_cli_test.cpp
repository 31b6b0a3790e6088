// The run as a whole: which day's logs the program opens, in which order it
// gives up, and what a log it cannot open does to the run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli.h"

namespace {

constexpr const char* kMarch14 = "2024-03-14 12:00:00";  // stamp 2024314
constexpr const char* kEarlierReport = "a report of an earlier run\n";

// A day's log with one country line, so the report shows whether it was read.
void WriteLog(const TempDir& dir, const std::string& rel, const std::string& country) {
  dir.Write(rel, "+ 2024-03-14 10:15 -Country  " + country + " (XX)\n");
}

// The country names of a report's entry lines, in report order.
std::vector<std::string> Countries(const std::string& report) {
  std::vector<std::string> names;
  for (std::string line : ReportEntries(report)) {
    line = line.substr(7);
    line.erase(line.find_last_not_of("0123456789") + 1);
    line.erase(line.find_last_not_of(' ') + 1);
    names.push_back(line);
  }
  return names;
}

// Proves that a fault is really there for a process run under `prefix`, as
// root would otherwise read through some of them unnoticed.
void ExpectCatFails(const TempDir& dir, const std::vector<std::string>& prefix,
                    const std::string& rel, const std::string& message) {
  RunResult canary = RunUnder(dir.path(), prefix, {"cat", rel});
  ASSERT_NE(canary.status, 0) << "cat " << rel << " did not fail";
  ASSERT_NE(canary.err.find(message), std::string::npos) << canary.err;
}

// A log that cannot be opened: the one line on stdout, exit 1, and the
// report of the earlier run left alone.
struct FaultCase {
  const char* name;
  void (*set_up)(const TempDir&);
  bool unprivileged;         // run without the power to bypass permissions
  const char* failing_path;  // what `cat` fails to read, run the same way
  const char* cat_message;
  const char* description;
};

const FaultCase kFaultCases[] = {
    {"NoLogsDirectory", [](const TempDir&) {}, false, "logs/zor.2024314.log",
     "No such file or directory", "File not found"},
    {"TodayMissingTomorrowPresent",
     [](const TempDir& d) { WriteLog(d, "logs/zor.2024315.log", "Belgium"); }, false,
     "logs/zor.2024314.log", "No such file or directory", "File not found"},
    {"TodayDanglingLink", [](const TempDir& d) { d.Symlink("gone.log", "logs/zor.2024314.log"); },
     false, "logs/zor.2024314.log", "No such file or directory", "File not found"},
    {"LogsRegularFile", [](const TempDir& d) { d.Write("logs", "not a directory\n"); }, false,
     "logs/zor.2024314.log", "Not a directory", "Access denied"},
    {"SymbolicLinkLoop",
     [](const TempDir& d) {
       d.Mkdir("logs");
       d.Symlink("loop.log", "logs/zor.2024314.log");
       d.Symlink("zor.2024314.log", "logs/loop.log");
     },
     false, "logs/zor.2024314.log", "Too many levels of symbolic links",
     "Unknown Run-Time error : 040"},
    {"TodayUnreadable",
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       d.Chmod("logs/zor.2024314.log", 0);
     },
     true, "logs/zor.2024314.log", "Permission denied", "Access denied"},
    {"LogsNotSearchable",
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       d.Chmod("logs", 0644);
     },
     true, "logs/zor.2024314.log", "Permission denied", "Access denied"},
    {"TomorrowUnreadableAfterToday",
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       WriteLog(d, "logs/zor.2024315.log", "Belgium");
       d.Chmod("logs/zor.2024315.log", 0);
     },
     true, "logs/zor.2024315.log", "Permission denied", "Access denied"},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LogFault : public testing::TestWithParam<FaultCase> {};

TEST_P(LogFault, ReportsTheOneLineAndLeavesTheEarlierReport) {
  const FaultCase& c = GetParam();
  TempDir dir;
  dir.Write("vornak.rpt", kEarlierReport);
  c.set_up(dir);
  const std::vector<std::string> prefix =
      c.unprivileged ? Unprivileged() : std::vector<std::string>{};
  ExpectCatFails(dir, prefix, c.failing_path, c.cat_message);
  const std::vector<std::string> before = dir.List();

  RunResult r = RunAt(dir.path(), kMarch14, prefix);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, FileFailureLine(c.description));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.Read("vornak.rpt"), kEarlierReport);
  EXPECT_EQ(dir.List(), before);
}

INSTANTIATE_TEST_SUITE_P(Run, LogFault, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The following days: the stamp read as an integer plus the day offset, up to
// the first name that is missing, directories and dangling links counting as
// missing.
struct SearchCase {
  const char* name;
  const char* when;
  void (*set_up)(const TempDir&);
  std::vector<std::string> read;  // countries of the logs read, in report order
};

const SearchCase kSearchCases[] = {
    {"TwoFollowingDaysThenAMissingOne",
     kMarch14,
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       WriteLog(d, "logs/zor.2024315.log", "Belgium");
       WriteLog(d, "logs/zor.2024316.log", "Chile");
       WriteLog(d, "logs/zor.2024318.log", "Denmark");
     },
     {"Austria", "Belgium", "Chile"}},
    {"GapAfterToday",
     kMarch14,
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       WriteLog(d, "logs/zor.2024316.log", "Chile");
     },
     {"Austria"}},
    {"TomorrowADirectory",
     kMarch14,
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       d.Mkdir("logs/zor.2024315.log");
       WriteLog(d, "logs/zor.2024316.log", "Chile");
     },
     {"Austria"}},
    {"TomorrowALinkToADirectory",
     kMarch14,
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       d.Mkdir("logs/old");
       d.Symlink("old", "logs/zor.2024315.log");
       WriteLog(d, "logs/zor.2024316.log", "Chile");
     },
     {"Austria"}},
    {"TomorrowADanglingLink",
     kMarch14,
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       d.Symlink("gone.log", "logs/zor.2024315.log");
       WriteLog(d, "logs/zor.2024316.log", "Chile");
     },
     {"Austria"}},
    {"TomorrowALinkToALog",
     kMarch14,
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024314.log", "Austria");
       WriteLog(d, "archive/belgium.log", "Belgium");
       d.Symlink("../archive/belgium.log", "logs/zor.2024315.log");
     },
     {"Austria", "Belgium"}},
    {"EndOfJanuaryCountsOnPastTheMonth",
     "2024-01-31 12:00:00",
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.2024131.log", "Austria");
       WriteLog(d, "logs/zor.202421.log", "Belgium");
       WriteLog(d, "logs/zor.2024132.log", "Chile");
     },
     {"Austria", "Chile"}},
    {"NinthOfJanuaryCountsOnToTwenty",
     "2024-01-09 12:00:00",
     [](const TempDir& d) {
       WriteLog(d, "logs/zor.202419.log", "Austria");
       WriteLog(d, "logs/zor.2024110.log", "Belgium");
       WriteLog(d, "logs/zor.202420.log", "Chile");
     },
     {"Austria", "Chile"}},
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class FollowingDays : public testing::TestWithParam<SearchCase> {};

TEST_P(FollowingDays, ReadsUpToTheFirstMissingName) {
  const SearchCase& c = GetParam();
  TempDir dir;
  c.set_up(dir);

  RunResult r = RunAt(dir.path(), c.when);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Countries(dir.Read("vornak.rpt")), c.read);
}

INSTANTIATE_TEST_SUITE_P(Run, FollowingDays, testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Today's log is named by the local date's numbers without leading zeros, so
// two dates can share a name.
struct StampCase {
  const char* name;
  const char* when;
  const char* log;
};

const StampCase kStampCases[] = {
    {"January5", "2024-01-05 12:00:00", "logs/zor.202415.log"},
    {"November1", "2024-11-01 12:00:00", "logs/zor.2024111.log"},
    {"January11", "2024-01-11 12:00:00", "logs/zor.2024111.log"},
    {"March9", "2025-03-09 12:00:00", "logs/zor.202539.log"},
    {"December25", "2024-12-25 12:00:00", "logs/zor.20241225.log"},
    {"December31", "2024-12-31 12:00:00", "logs/zor.20241231.log"},
    {"January1", "2025-01-01 12:00:00", "logs/zor.202511.log"},
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class DateStamp : public testing::TestWithParam<StampCase> {};

TEST_P(DateStamp, NamesTodaysLog) {
  const StampCase& c = GetParam();
  TempDir dir;
  WriteLog(dir, c.log, "Austria");

  RunResult r = RunAt(dir.path(), c.when);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Countries(dir.Read("vornak.rpt")), std::vector<std::string>{"Austria"});
}

INSTANTIATE_TEST_SUITE_P(Run, DateStamp, testing::ValuesIn(kStampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Run, TodayIsTheLocalDateNotTheUtcOne) {
  TempDir dir;
  WriteLog(dir, "logs/zor.2024314.log", "Austria");
  WriteLog(dir, "logs/zor.2024315.log", "Belgium");
  const std::vector<std::string> tokyo = {"TZ=Asia/Tokyo"};
  const char* when = "2024-03-15 00:30:00";
  // Half past midnight in Tokyo is still the day before in UTC.
  ASSERT_EQ(::Run(dir.path(), {"timeout", "60", "faketime", when, "date", "+%F"}, tokyo).out,
            "2024-03-15\n");
  ASSERT_EQ(::Run(dir.path(), {"timeout", "60", "faketime", when, "date", "-u", "+%F"}, tokyo).out,
            "2024-03-14\n");

  RunResult r = RunAt(dir.path(), when, {}, tokyo);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Countries(dir.Read("vornak.rpt")), std::vector<std::string>{"Belgium"});
}

}  // namespace

// Running out of memory ends the run like any other failure no stage
// handles. A plus line is held whole, so one larger than the process may
// allocate does it. (AddressSanitizer needs far more address space than the
// limit leaves, so the sanitized build cannot run this.)
TEST(Run, OutOfMemoryEndsWithTheUnhandledReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs a build without AddressSanitizer";
#else
  TempDir dir;
  dir.Write("logs/zor.2024314.log", "+ 2024-03-14 " + std::string(96 << 20, 'x') + "\n");
  dir.Write("vornak.rpt", kEarlierReport);
  RunResult r = RunAt(dir.path(), kMarch14, {"prlimit", "--as=" + std::to_string(64 << 20), "--"});
  EXPECT_EQ(r.status, 217);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(IsUnhandledReport(r.err, "EOutOfMemory: Out of memory")) << r.err;
  EXPECT_EQ(dir.Read("vornak.rpt"), kEarlierReport);
#endif
}
