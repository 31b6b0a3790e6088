// Reading a log as lines: line ends, lines across read blocks, long lines,
// rewinding, and the failures of reading.
#include "log_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "failure.h"

namespace {

using namespace std::string_literals;

constexpr std::size_t kBlock = LogFile::kBlockSize;

using Lines = std::vector<std::string>;

// The plus lines that `log` hands out from where it stands to its end.
Lines ReadRest(LogFile& log) {
  Lines lines;
  std::string_view line;
  while (log.NextPlusLine(line)) lines.emplace_back(line);
  return lines;
}

// The plus lines of a log that holds `bytes`.
Lines PlusLines(const std::string& bytes) {
  TempDir dir;
  dir.Write("zor.log", bytes);
  LogFile log;
  log.Open(dir / "zor.log");
  Lines lines = ReadRest(log);
  log.Close();
  return lines;
}

// Compares lines that may be too long to print: on a mismatch it tells the
// first line that differs, with its length and first bytes.
::testing::AssertionResult SameLines(const Lines& actual, const Lines& expected) {
  auto show = [](const std::string& s) {
    return ::testing::PrintToString(s.substr(0, 24)) + " (" + std::to_string(s.size()) + " bytes)";
  };
  for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure()
             << "line " << i << " is " << show(actual[i]) << ", expected " << show(expected[i]);
  }
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " lines, expected " << expected.size();
  return ::testing::AssertionSuccess();
}

// A line of `n` bytes that is not a plus line, line end included.
std::string Filler(std::size_t n) { return std::string(n - 1, '.') + "\n"; }

// `n` bytes of a line, no line end among them; `first` is its first byte.
std::string LongLine(char first, std::size_t n) {
  std::string s(n, ' ');
  s[0] = first;
  for (std::size_t i = 1; i < n; ++i) s[i] = "abcdefghijklmnopqrstuvwxyz+-\0\x1a"[i % 30];
  return s;
}

// --- Line ends ------------------------------------------------------------------

TEST(LogFileTest, LineEndsGiveTheSameLines) {
  const Lines lines = {"  2024-03-14 00:00 Log opened",
                       "+ 2024-03-14 00:00 -S: NUL SYS Harbour",
                       "",
                       "+",
                       " + 2024-03-14 00:01 -Blocked connection",
                       "x+",
                       "+ 2024-03-14 00:29 -Country  Germany (DE)",
                       "+x"};
  const Lines plus = {"+ 2024-03-14 00:00 -S: NUL SYS Harbour", "+",
                      "+ 2024-03-14 00:29 -Country  Germany (DE)", "+x"};
  const std::vector<std::vector<std::string>> styles = {
      {"\n"}, {"\r\n"}, {"\r"}, {"\n", "\r\n", "\r"}, {"\r", "\r\n", "\n"}};
  for (const auto& ends : styles) {
    for (bool last_end : {true, false}) {
      std::string bytes;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        bytes += lines[i];
        if (last_end || i + 1 < lines.size()) bytes += ends[i % ends.size()];
      }
      SCOPED_TRACE(::testing::PrintToString(bytes));
      EXPECT_EQ(PlusLines(bytes), plus);
    }
  }
}

TEST(LogFileTest, LineRules) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n\r\n\r\r\n\n", {}},
      {"+", {"+"}},
      {"+a", {"+a"}},
      {"+a\r", {"+a"}},
      {"\r+a", {"+a"}},
      {"\n+a", {"+a"}},
      {"+a\n\r+b\n", {"+a", "+b"}},  // LF CR: two line ends
      {"+a\r\r+b\r\n\r\n+c", {"+a", "+b", "+c"}},
      {"+a\r\n+b\r\n", {"+a", "+b"}},
      {"a+\n +b\n++\n", {"++"}},
      // NUL and Ctrl-Z are bytes of their lines; Ctrl-Z does not end the log.
      {"+a\0b\x1a c\r\n+\x1a\n\x1a+d\n\0+e\n+f"s, {"+a\0b\x1a c"s, "+\x1a", "+f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(PlusLines(c.bytes), c.lines);
  }
}

// --- Read blocks ----------------------------------------------------------------

// A log of filler lines up to byte `tail_at`, then `tail`.
struct BoundaryCase {
  const char* label;
  std::size_t tail_at;
  std::string tail;
  Lines lines;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.label; }

class BlockBoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(BlockBoundaryTest, Lines) {
  const BoundaryCase& c = GetParam();
  EXPECT_TRUE(SameLines(PlusLines(Filler(c.tail_at) + c.tail), c.lines));
}

const std::string kLong = LongLine('+', kBlock);  // as long as a whole block

const BoundaryCase kBoundaries[] = {
    // The last byte of the first block is CR (at kBlock - 1).
    {"cr_lf_split", kBlock - 3, "+a\r\n+b\n", {"+a", "+b"}},
    {"cr_then_plus", kBlock - 3, "+a\r+b\n", {"+a", "+b"}},
    {"cr_then_cr", kBlock - 3, "+a\r\r+b", {"+a", "+b"}},
    {"cr_lf_split_after_other_line", kBlock - 3, " a\r\n+b", {"+b"}},
    {"cr_last_byte_of_log", kBlock - 3, "+a\r", {"+a"}},
    {"cr_lf_split_lf_last_byte", kBlock - 3, "+a\r\n", {"+a"}},
    {"cr_lf_split_lf_then_plus", kBlock - 3, "+a\r\n+", {"+a", "+"}},
    // The last byte of the first block is LF.
    {"lf_then_plus", kBlock - 3, "+a\n+b", {"+a", "+b"}},
    {"lf_then_cr", kBlock - 3, "+a\n\r+b", {"+a", "+b"}},
    // The line end is the first byte of the second block.
    {"lf_first", kBlock - 2, "+a\n+b", {"+a", "+b"}},
    {"cr_lf_first", kBlock - 2, "+a\r\n+b", {"+a", "+b"}},
    // Lines that run across the boundary.
    {"plus_line_across", kBlock - 2, "+abc\r\n+d", {"+abc", "+d"}},
    {"plus_sign_last_in_block", kBlock - 1, "+bc\n", {"+bc"}},
    {"plus_sign_alone_last_in_block", kBlock - 1, "+\n+b", {"+", "+b"}},
    {"other_line_across", kBlock - 2, "xy+z\n+b", {"+b"}},
    {"other_line_across_cr", kBlock - 2, "xy\r+z\r\n", {"+z"}},
    {"log_ends_at_boundary", kBlock - 2, "+a", {"+a"}},
    {"log_ends_across", kBlock - 2, "+abc", {"+abc"}},
    // Lines that cover a whole block; the line end is at the end of the
    // second block (at 2 * kBlock - 1).
    {"plus_line_over_block_cr_lf_split", kBlock - 1, kLong + "\r\n+b", {kLong, "+b"}},
    {"plus_line_over_block_cr_then_plus", kBlock - 1, kLong + "\r+b", {kLong, "+b"}},
    {"plus_line_over_block_cr_last", kBlock - 1, kLong + "\r", {kLong}},
    {"other_line_over_block", kBlock - 1, " " + kLong.substr(1) + "\r+b\n", {"+b"}},
};

INSTANTIATE_TEST_SUITE_P(Blocks, BlockBoundaryTest, ::testing::ValuesIn(kBoundaries),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(LogFileTest, LinesOfSeveralMegabytes) {
  const std::string plus1 = LongLine('+', 3 * kBlock - 1);  // CR LF split at 3 * kBlock
  const std::string other = LongLine('-', 5 * kBlock + 7);
  const std::string plus2 = LongLine('+', 4 * kBlock + 3);
  const std::string plus3 = LongLine('+', 6 * kBlock);  // the last line, no line end
  const std::string bytes = plus1 + "\r\n" + other + "\r+b\n" + plus2 + "\n" + other + "\n" + plus3;
  ASSERT_EQ(bytes[3 * kBlock - 1], '\r');
  EXPECT_TRUE(SameLines(PlusLines(bytes), {plus1, "+b", plus2, plus3}));
}

// --- Opening, rewinding, closing -----------------------------------------------

TEST(LogFileTest, RewindReadsFromFirstByteAgain) {
  TempDir dir;
  dir.Write("zor.log", "+a\r\n+b\r\n" + Filler(kBlock) + "+c");
  LogFile log;
  log.Open(dir / "zor.log");
  std::string_view line;
  ASSERT_TRUE(log.NextPlusLine(line));
  EXPECT_EQ(line, "+a");

  log.Rewind();
  EXPECT_TRUE(log.is_open());
  EXPECT_EQ(ReadRest(log), Lines({"+a", "+b", "+c"}));

  log.Rewind();  // from the end of the log
  EXPECT_EQ(ReadRest(log), Lines({"+a", "+b", "+c"}));
}

// A rewind opens the log again by its name: what now bears the name is read.
TEST(LogFileTest, RewindOpensByName) {
  TempDir dir;
  dir.Write("zor.log", "+old\n");
  dir.Write("new.log", "+new\n");
  LogFile log;
  log.Open(dir / "zor.log");
  ASSERT_EQ(std::rename((dir / "new.log").c_str(), (dir / "zor.log").c_str()), 0);
  log.Rewind();
  EXPECT_EQ(log.name(), dir / "zor.log");
  EXPECT_EQ(ReadRest(log), Lines({"+new"}));
}

TEST(LogFileTest, CloseAndOpenAnother) {
  TempDir dir;
  dir.Write("a.log", "+a1\r");
  dir.Write("b.log", "\n+b1\n");
  LogFile log;
  log.Open(dir / "a.log");
  EXPECT_EQ(ReadRest(log), Lines({"+a1"}));
  log.Close();
  EXPECT_FALSE(log.is_open());
  log.Open(dir / "b.log");
  EXPECT_EQ(ReadRest(log), Lines({"+b1"}));
  log.Open(dir / "a.log");  // closes b.log first
  EXPECT_EQ(ReadRest(log), Lines({"+a1"}));
  log.Close();
  log.Close();  // closing a closed log does nothing
  EXPECT_FALSE(log.is_open());
}

// --- Failures -------------------------------------------------------------------

// Runs `step`, which must throw EInOutError with `code` and `description`.
template <typename Step>
void ExpectInOutError(Step step, uint16_t code, const std::string& description) {
  try {
    step();
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.kind(), "EInOutError");
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.description(), description);
  }
}

TEST(LogFileTest, OpenMissingLogFails) {
  TempDir dir;
  LogFile log;
  ExpectInOutError([&] { log.Open(dir / "zor.log"); }, 2, "File not found");
  EXPECT_FALSE(log.is_open());
}

TEST(LogFileTest, ReadOfDirectoryFails) {
  TempDir dir;
  dir.Mkdir("zor.log");
  LogFile log;
  log.Open(dir / "zor.log");  // opening a directory succeeds
  std::string_view line;
  ExpectInOutError([&] { log.NextPlusLine(line); }, 5, "Access denied");
}

TEST(LogFileTest, ReadErrorFails) {
  TempDir dir;
  dir.Symlink("/proc/self/mem", "zor.log");  // reading at address 0 gives EIO
  LogFile log;
  log.Open(dir / "zor.log");
  std::string_view line;
  ExpectInOutError([&] { log.NextPlusLine(line); }, 101, "Disk Full");
}

}  // namespace
