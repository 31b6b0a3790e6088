// The program when a log opens but cannot be read: the unhandled failure
// report on stderr, exit status 217, and no report file.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <regex>
#include <string>

#include "cli.h"

namespace {

const char kToday[] = "2024-03-14 12:00:00";  // the stamp 2024314

struct ReadFailureCase {
  const char* label;
  std::function<void(const TempDir&)> make_board;
  std::string description;
};

void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.label; }

class ReadFailureTest : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadFailureTest, UnhandledFailureReport) {
  const ReadFailureCase& c = GetParam();
  TempDir board;
  c.make_board(board);

  RunResult r = RunAt(board.path(), kToday);

  EXPECT_EQ(r.status, 217);
  EXPECT_EQ(r.out, "");
  // The address where the failure arose, then the same address again as the
  // first line of the trace, then its callers.
  const std::regex report(
      "An unhandled exception occurred at \\$([0-9A-F]{16}):\n"
      "EInOutError: " +
      c.description +
      "\n"
      "  \\$\\1\n"
      "(  \\$[0-9A-F]{16}\n)*"
      "\n");
  EXPECT_TRUE(std::regex_match(r.err, report)) << r.err;
  EXPECT_FALSE(board.Exists("vornak.rpt"));
}

const ReadFailureCase kReadFailures[] = {
    {"today_is_directory", [](const TempDir& b) { b.Mkdir("logs/zor.2024314.log"); },
     "Access denied"},
    {"today_read_error",
     [](const TempDir& b) { b.Symlink("/proc/self/mem", "logs/zor.2024314.log"); }, "Disk Full"},
    {"following_day_read_error",
     [](const TempDir& b) {
       b.Write("logs/zor.2024314.log", "+ 2024-03-14 00:29 -Country  Germany (DE)\n");
       b.Symlink("/proc/self/mem", "logs/zor.2024315.log");
     },
     "Disk Full"},
};

INSTANTIATE_TEST_SUITE_P(Logs, ReadFailureTest, ::testing::ValuesIn(kReadFailures),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
