// Feeds arbitrary bytes to the log reader and the scanner as a log, and checks
// them against a plain reading of the same bytes: a byte-by-byte line splitter
// and a step-by-step cut of each plus line, both written here as simply as
// possible.
//
// The first input byte is a switch: with its top bit set, a line of filler
// is put before the rest so that the rest starts up to 63 bytes before the
// end of the reader's first or second block (the next bit says which), and
// its lines run across the boundary.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "log_file.h"
#include "run_state.h"
#include "scan_log.h"

namespace {

constexpr std::size_t kAll = static_cast<std::size_t>(-1);

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "scan_fuzz: %s\n", what);
    std::abort();
  }
}

// The lines of a log that start with "+", split one byte at a time.
std::vector<std::string> SplitPlusLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes have come since the last line end
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      if (!line.empty() && line[0] == '+') lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open && line[0] == '+') lines.push_back(line);
  return lines;
}

// The 1-based position of the first `sub` in `s`, or 0.
std::size_t Pos(const std::string& sub, const std::string& s) {
  for (std::size_t i = 0; i + sub.size() <= s.size(); ++i) {
    std::size_t j = 0;
    while (j < sub.size() && s[i + j] == sub[j]) ++j;
    if (j == sub.size()) return i + 1;
  }
  return 0;
}

// At most `count` bytes of `s` from the 1-based position `index`.
std::string Copy(const std::string& s, std::size_t index, std::size_t count) {
  std::string out;
  for (std::size_t i = index; i <= s.size() && out.size() < count; ++i) out += s[i - 1];
  return out;
}

// What one plus line yields.
struct LineResult {
  std::string date;
  bool system = false;
  std::string system_name;
  bool country = false;
  std::string country_name;
  bool blocked = false;
};

LineResult CutLine(const std::string& line) {
  LineResult r;
  std::string w = Copy(line, 3, kAll);
  r.date = Copy(w, 1, 10);
  if (Pos("-S: NUL SYS ", w) > 0) {
    w = Copy(w, Pos("NUL SYS ", w) + 8, kAll);
    r.system = true;
    r.system_name = w;
  }
  if (Pos("-Country ", w) > 0) {
    if (Pos("Country  ", w) > 0)
      w = Copy(w, Pos("Country  ", w) + 9, kAll);
    else
      w = Copy(w, Pos("-Country ", w) + 9, kAll);
    r.country = true;
    r.country_name = Copy(w, 1, Pos(" (", w));
  }
  r.blocked = Pos("-Blocked connection", w) > 0;
  return r;
}

// The run state as start-up leaves it, with the log `name` open.
void StartRun(RunState& rs, const std::string& name) {
  rs.log.Open(name);
  rs.table[1] = countrec{};
  rs.table.next_free = 1;
  rs.table.entry_count = 0;
  rs.first_date.clear();
  rs.latest_date.clear();
  rs.system_name.clear();
  rs.blocked_count = 0;
  rs.first_date_flag = false;
}

void CheckReader(const std::string& name, const std::vector<std::string>& expected) {
  static LogFile* log = new LogFile;
  log->Open(name);
  std::vector<std::string> lines;
  std::string_view line;
  while (log->NextPlusLine(line)) lines.emplace_back(line);
  log->Close();
  Check(lines.size() == expected.size(), "number of plus lines");
  for (std::size_t i = 0; i < lines.size(); ++i) Check(lines[i] == expected[i], "plus line");
}

void CheckLines(RunState& rs, const std::vector<std::string>& lines) {
  const std::string kUnset = "\x01unset";
  for (const std::string& line : lines) {
    LineResult r = CutLine(line);
    rs.table.next_free = 1;
    rs.system_name = kUnset;
    rs.blocked_count = 0;
    ScanPlusLine(rs, line);
    Check(rs.latest_date == r.date, "latest date of a line");
    Check(rs.system_name == (r.system ? r.system_name : kUnset), "system name of a line");
    Check(rs.table.next_free == (r.country ? 2 : 1), "country line");
    if (r.country) Check(rs.table[1].name == r.country_name, "country name of a line");
    Check(rs.blocked_count == (r.blocked ? 1 : 0), "blocked connection line");
  }
}

void CheckScan(RunState& rs, const std::string& name, const std::vector<std::string>& lines) {
  StartRun(rs, name);
  ScanLog(rs);
  Check(!rs.log.is_open(), "log left open");
  Check(rs.table.entry_count == rs.table.next_free, "entry count");

  bool found = false;
  std::string first_date, latest_date, system_name;
  std::vector<std::string> countries;
  int32_t blocked = 0;
  for (const std::string& line : lines) {
    LineResult r = CutLine(line);
    if (!found && !r.date.empty()) {
      found = true;
      first_date = r.date;
    }
    latest_date = r.date;
    if (r.system) system_name = r.system_name;
    if (r.country) countries.push_back(r.country_name);
    if (r.blocked) ++blocked;
  }
  Check(rs.first_date_flag == found, "first-date flag");
  Check(rs.first_date == first_date, "first date");
  Check(rs.latest_date == latest_date, "latest date");
  Check(rs.system_name == system_name, "system name");
  Check(rs.blocked_count == blocked, "blocked count");
  // A full table folds its entries to make room; short of that, every
  // country line has its own entry.
  if (countries.size() < TallyTable::kSize - 1) {
    Check(rs.table.next_free == static_cast<int32_t>(countries.size()) + 1, "number of entries");
    for (std::size_t i = 0; i < countries.size(); ++i) {
      const countrec& e = rs.table[static_cast<int32_t>(i) + 1];
      Check(e.name == countries[i] && e.count == 1, "country entry");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes;
  if (data[0] & 0x80) {
    // Just before the end of the first or the second block.
    const std::size_t blocks = 1 + ((data[0] >> 6) & 1);
    std::size_t before = blocks * LogFile::kBlockSize - (data[0] & 0x3f);
    bytes.assign(before - 1, 'x');
    bytes += '\n';
  }
  bytes += rest;

  int fd = memfd_create("zor.log", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create");
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "write");
    done += static_cast<std::size_t>(n);
  }
  const std::string name = "/proc/self/fd/" + std::to_string(fd);

  static RunState* rs = new RunState;
  // The filler is no plus line and ends in LF: the plus lines are the rest's.
  const std::vector<std::string> lines = SplitPlusLines(rest);
  CheckReader(name, lines);
  CheckLines(*rs, lines);
  CheckScan(*rs, name, lines);

  close(fd);
  return 0;
}
