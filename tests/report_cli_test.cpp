// vornak.rpt as a whole run writes it: its bytes, its order, its mode, and
// what happens when it cannot be created or written.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli.h"

namespace {

constexpr const char* kJanuary5 = "2024-01-05 12:00:00";  // stamp 202415

// Three days of a board's logs: the report of the Harbour Light board.
void WriteHarbourLogs(const TempDir& dir) {
  // The first line has no plus sign and counts for nothing. This day adds Germany 4, United States
  // 1, Canada 1 and 2 blocked connections.
  dir.Write("logs/zor.202415.log", R"(Tavisk server log, Harbour node
+ 2024-01-05 00:03 -S: NUL SYS Harbour Light BBS
+ 2024-01-05 08:12 -Country  Germany (DE)
+ 2024-01-05 08:40 -Country  United States (US)
+ 2024-01-05 09:02 -Country  Canada (CA)
+ 2024-01-05 09:15 -Country  Germany (DE)
+ 2024-01-05 09:16 -Blocked connection from 203.0.113.7
+ 2024-01-05 11:30 -Country  Germany (DE)
+ 2024-01-05 14:05 -Country  Germany (DE)
+ 2024-01-05 21:47 -Blocked connection from 198.51.100.2
)");
  // The number in the name is year, month and day without leading zeros, so 6 January 2024 gives
  // 202416. This day adds Germany 4, Canada 1 in capitals, and 3 blocked connections.
  dir.Write("logs/zor.202416.log", R"(+ 2024-01-06 01:10 -Country  Germany (DE)
+ 2024-01-06 02:22 -Country  CANADA (CA)
+ 2024-01-06 02:23 -Blocked connection from 203.0.113.7
+ 2024-01-06 07:51 -Country  Germany (DE)
+ 2024-01-06 12:00 -Country  Germany (DE)
+ 2024-01-06 16:34 -Blocked connection from 203.0.113.9
+ 2024-01-06 19:02 -Country  Germany (DE)
+ 2024-01-06 23:58 -Blocked connection from 192.0.2.44
)");
  // This log uses CR LF line ends, unlike the other two. It adds Germany 4, Canada 1 and 2 blocked
  // connections, which brings the totals to Germany 12, Canada 3, United States 1 and 7 blocked.
  // The last line is a plus line that is neither a country nor a blocked connection.
  dir.Write("logs/zor.202417.log",
            "+ 2024-01-07 03:33 -Country  canada (CA)\r\n"
            "+ 2024-01-07 04:01 -Country  Germany (DE)\r\n"
            "+ 2024-01-07 05:12 -Blocked connection from 198.51.100.2\r\n"
            "+ 2024-01-07 09:45 -Country  Germany (DE)\r\n"
            "+ 2024-01-07 13:20 -Country  Germany (DE)\r\n"
            "+ 2024-01-07 18:09 -Country  Germany (DE)\r\n"
            "+ 2024-01-07 22:40 -Blocked connection from 203.0.113.7\r\n"
            "+ 2024-01-07 23:59 link closed\r\n");
}

// Reads the expected report in binary, so that no line end is altered. If the file cannot be
// opened the result is an empty string, not an error.
std::string HarbourReport() {
  std::ifstream f(TEST_DATA_DIR "/harbour_light.rpt", std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The report line of a country as the scanner cuts it, with its blank.
std::string EntryLine(std::string country, int count) {
  country += ' ';
  // resize would cut a longer name, so it is called only to pad. "Chile" becomes "Chile " plus 49
  // blanks; with 7 blanks before and 5 after, the count starts after 67 bytes.
  if (country.size() < 55) country.resize(55, ' ');
  return std::string(7, ' ') + country + std::string(5, ' ') + std::to_string(count);
}

TEST(Report, HarbourLightByteForByte) {
  TempDir dir;
  WriteHarbourLogs(dir);
  const std::string expected = HarbourReport();
  // Stops here if the expected file is missing or altered, before the program is blamed for a
  // difference.
  ASSERT_EQ(expected.size(), 917u);

  RunResult r = RunAt(dir.path(), kJanuary5);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.Read("vornak.rpt"), expected);
}

TEST(Report, ReplacesALongerEarlierReportWhole) {
  TempDir dir;
  WriteHarbourLogs(dir);
  std::string earlier;
  while (earlier.size() < 4000) earlier += "an earlier and much longer report\n";
  // The earlier text is 4012 bytes against 917 for the new report, so a file written over without
  // being cut would keep the old tail.
  dir.Write("vornak.rpt", earlier);

  RunResult r = RunAt(dir.path(), kJanuary5);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.Read("vornak.rpt"), HarbourReport());
}

TEST(Report, TitleLineShowsTheFileVersionAndPlatform) {
  TempDir dir;
  dir.Write("logs/zor.202415.log", "+ 2024-01-05 00:03 -S: NUL SYS Harbour\n");

  RunResult r = RunAt(dir.path(), kJanuary5);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> lines = SplitLines(dir.Read("vornak.rpt"));
  // The log names no country, so the three entry lines of the Harbour Light report are absent: 20
  // less 3 leaves 17, and the title is the last line but one.
  ASSERT_EQ(lines.size(), 17u);
  // The title has 45 bytes, which leaves 33 blanks in a line of 78; the odd one goes to the left.
  EXPECT_EQ(lines[15], std::string(17, ' ') + "Tavisk Zembra Country Count v2.1.1.4 Linux/64" +
                           std::string(16, ' '));
}

// Runs a program that has no version record, with and without today's log. The outcome must be the
// same both times, which shows that the version is read before a log is looked for.
TEST(Report, WithoutTheVersionRecordTheRunFailsBeforeAnyLog) {
  for (bool with_log : {true, false}) {
    SCOPED_TRACE(with_log ? "today's log present" : "today's log missing");
    TempDir dir;
    if (with_log) dir.Write("logs/zor.202415.log", "+ 2024-01-05 08:12 -Country  Chile (CL)\n");

    RunResult r = RunAt(dir.path(), kJanuary5, {}, {}, NoRecordProgramPath());
    EXPECT_EQ(r.status, 217);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsUnhandledReport(r.err, "[A-Za-z]\\w*: .+")) << r.err;
    // With the log missing, this text would mean that the run had got as far as opening it.
    EXPECT_EQ(r.err.find("File not found"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.Exists("vornak.rpt"));
  }
}

// Writing to /dev/full fails with ENOSPC, whose result code is described as Disk Full. Opening it
// works, so this reaches the failure of writing and not that of creating.
TEST(Report, FullDiskEndsWithTheUnhandledReport) {
  TempDir dir;
  WriteHarbourLogs(dir);
  dir.Symlink("/dev/full", "vornak.rpt");
  // The shell first shows that the link really refuses a byte on this system. The leading :: is
  // needed because testing::Test has a member named Run that would be found first.
  RunResult canary = ::Run(dir.path(), {"sh", "-c", "head -c 1 /dev/zero > vornak.rpt"});
  ASSERT_NE(canary.status, 0);
  ASSERT_NE(canary.err.find("No space left on device"), std::string::npos) << canary.err;

  RunResult r = RunAt(dir.path(), kJanuary5);
  // Unlike a report that cannot be created, a failed write is not handled: the exit code is 217
  // and the message goes to stderr.
  EXPECT_EQ(r.status, 217);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(IsUnhandledReport(r.err, "EInOutError: Disk Full")) << r.err;
}

// A report that cannot be created: the one line on stdout, exit 1, nothing
// written anywhere.
struct CreateCase {
  const char* name;
  void (*set_up)(const TempDir&);
  // Root ignores permission bits, so the two cases made with Chmod need this. A directory in the
  // report's place cannot be opened for writing even by root.
  bool unprivileged;          // run without the power to bypass permissions
  const char* earlier;        // the report an earlier run left, if any
  const char* shell_message;  // how the shell fails to create it, run the same way
};

const CreateCase kCreateCases[] = {
    {"ReportADirectory", [](const TempDir& d) { d.Mkdir("vornak.rpt"); }, false, nullptr,
     "Is a directory"},
    {"WorkingDirectoryNotWritable", [](const TempDir& d) { d.Chmod(".", 0555); }, true, nullptr,
     "Permission denied"},
    {"ReportNotWritable", [](const TempDir& d) { d.Chmod("vornak.rpt", 0444); }, true,
     "a report of an earlier run\n", "Permission denied"},
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class ReportCreation : public testing::TestWithParam<CreateCase> {};

TEST_P(ReportCreation, FailsWithTheOneLine) {
  const CreateCase& c = GetParam();
  TempDir dir;
  dir.Write("logs/zor.202415.log", "+ 2024-01-05 08:12 -Country  Chile (CL)\n");
  if (c.earlier != nullptr) dir.Write("vornak.rpt", c.earlier);
  // Runs after the earlier report is written, because ReportNotWritable changes the mode of that
  // file.
  c.set_up(dir);
  const std::vector<std::string> prefix =
      c.unprivileged ? Unprivileged() : std::vector<std::string>{};
  // Root would create it anyway unless the permissions hold for the run.
  RunResult canary = RunUnder(dir.path(), prefix, {"sh", "-c", ": > vornak.rpt"});
  ASSERT_NE(canary.status, 0);
  ASSERT_NE(canary.err.find(c.shell_message), std::string::npos) << canary.err;
  // Taken after the shell's attempt, so the comparison below covers the program's run alone.
  const std::vector<std::string> before = dir.List();

  RunResult r = RunAt(dir.path(), kJanuary5, prefix);
  EXPECT_EQ(r.status, 1);
  // EISDIR and EACCES share result code 5, so the three cases print the same description although
  // the shell words them differently.
  EXPECT_EQ(r.out, FileFailureLine("Access denied"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.List(), before);
  if (c.earlier != nullptr) {
    // An unchanged text shows that the failed attempt did not empty the old report.
    EXPECT_EQ(dir.Read("vornak.rpt"), c.earlier);
  }
}

INSTANTIATE_TEST_SUITE_P(Report, ReportCreation, testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The entries come out ordered by their first eight upper-cased bytes.
struct OrderCase {
  const char* name;
  std::vector<std::string> lines;  // what follows "-Country  " in each log line
  std::vector<std::pair<std::string, int>> entries;
};

// In the last case, spellings that differ in case merge under the first one logged, so Netherlands
// counts 4 and Brazil 3. "Chile(CL)", with no blank before the bracket, gives no printed entry.
// Netherlands Antilles comes out before Netherlands because their keys are equal and the exchanges
// of other names move them past each other.
const OrderCase kOrderCases[] = {
    {"CaseDoesNotCount", {"Brazil (BR)", "austria (AT)"}, {{"austria", 1}, {"Brazil", 1}}},
    {"BlankBeforeLetters", {"Nigeria (NG)", "Niger (NE)"}, {{"Niger", 1}, {"Nigeria", 1}}},
    {"BlankBeforeHyphen",
     {"Guinea-Bissau (GW)", "Guinea (GN)"},
     {{"Guinea", 1}, {"Guinea-Bissau", 1}}},
    {"OnlyEightBytesCount",
     {"Dominican Republic (DO)", "Dominica (DM)", "Chile (CL)"},
     {{"Chile", 1}, {"Dominica", 1}, {"Dominican Republic", 1}}},
    {"AcrossMergedAndEmptyEntries",
     {"Netherlands (NL)", "Netherlands Antilles (AN)", "Chile(CL)", "Germany (DE)", "austria (AT)",
      "Brazil (BR)", "Netherlands (NL)", "Brazil (BR)", "NETHERLANDS (NL)", "Germany (DE)",
      "netherlands (NL)", "brazil (BR)"},
     {{"austria", 1},
      {"Brazil", 3},
      {"Germany", 2},
      {"Netherlands Antilles", 1},
      {"Netherlands", 4}}},
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class EntryOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(EntryOrder, FollowsTheUpperCasedKeys) {
  const OrderCase& c = GetParam();
  TempDir dir;
  std::string log;
  // The lines share one time stamp, so their place in the log is the only order the program is
  // given.
  for (const std::string& line : c.lines) log += "+ 2024-01-05 08:12 -Country  " + line + "\n";
  dir.Write("logs/zor.202415.log", log);

  RunResult r = RunAt(dir.path(), kJanuary5);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> expected;
  for (const auto& [country, count] : c.entries) expected.push_back(EntryLine(country, count));
  // Compares whole lines, so padding and counts are checked along with the order.
  EXPECT_EQ(ReportEntries(dir.Read("vornak.rpt")), expected);
}

INSTANTIATE_TEST_SUITE_P(Report, EntryOrder, testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A new report gets rw-rw-rw- less the umask.
class ReportMode : public testing::TestWithParam<std::pair<unsigned, unsigned>> {};

// The directory is new, so the mode comes from creating the file and not from an earlier report.
// Umask 0027, for example, takes 0027 out of 0666 and leaves 0640.
TEST_P(ReportMode, IsAllReadWriteLessTheUmask) {
  const auto [umask, mode] = GetParam();
  TempDir dir;
  dir.Write("logs/zor.202415.log", "+ 2024-01-05 08:12 -Country  Chile (CL)\n");
  std::ostringstream shell;
  // The shell sets the mask and then becomes the program, which inherits it. The last "sh" of the
  // prefix fills $0, so that "$@" starts with the program itself.
  shell << "umask " << std::oct << umask << " && exec \"$@\"";

  RunResult r = RunAt(dir.path(), kJanuary5, {"sh", "-c", shell.str(), "sh"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.Mode("vornak.rpt"), mode) << std::oct << "umask " << umask;
}

INSTANTIATE_TEST_SUITE_P(Report, ReportMode,
                         testing::Values(std::pair{0022u, 0644u}, std::pair{0027u, 0640u},
                                         std::pair{0u, 0666u}, std::pair{0077u, 0600u}),
                         [](const auto& info) {
                           std::ostringstream name;
                           // Octal output drops leading zeros: 0022 gives Umask22 and 0 gives
                           // Umask0.
                           name << "Umask" << std::oct << info.param.first;
                           return name.str();
                         });

}  // namespace
