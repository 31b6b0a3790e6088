#include "scan_log.h"

#include <algorithm>
#include <string_view>

#include "byte_scan.h"
#include "run_state.h"
#include "tally_table.h"

namespace {

constexpr std::string_view kSystemMarker = "-S: NUL SYS ";
constexpr std::string_view kSystemNameAfter = "NUL SYS ";
constexpr std::string_view kCountryMarker = "-Country ";
constexpr std::string_view kCountryNameAfter = "Country  ";
constexpr std::string_view kCountryNameEnd = " (";
constexpr std::string_view kBlockedMarker = "-Blocked connection";
constexpr std::size_t kDateLength = 10;

constexpr std::size_t npos = std::string_view::npos;

// The first position of each marker in a text, npos where it is absent.
struct Markers {
  std::size_t system = npos;
  std::size_t country = npos;
  std::size_t blocked = npos;
};

// Finds all three markers in one pass over the text. Each starts with "-"
// and a letter, which passes over the hyphens of dates and times at once.
Markers FindMarkers(std::string_view text) {
  Markers m;
  ForEachByte(text.data(), text.size(), '-', [&](std::size_t at) {
    if (at + 1 == text.size()) return;
    const std::string_view rest = text.substr(at);
    switch (rest[1]) {
      case 'S':
        if (m.system == npos && rest.starts_with(kSystemMarker)) m.system = at;
        break;
      case 'C':
        if (m.country == npos && rest.starts_with(kCountryMarker)) m.country = at;
        break;
      case 'B':
        if (m.blocked == npos && rest.starts_with(kBlockedMarker)) m.blocked = at;
        break;
    }
  });
  return m;
}

// The first `marker` in `text` at or after `from`, given `first`, its first
// position in the whole text.
std::size_t FindFrom(std::string_view text, std::string_view marker, std::size_t first,
                     std::size_t from) {
  return first == npos || first >= from ? first : text.find(marker, from);
}

// A plus line without its first two bytes, whatever they are.
std::string_view WorkingText(std::string_view line) {
  return line.substr(std::min<std::size_t>(2, line.size()));
}

// Searches the first plus lines of the log for the first date of the run and
// rewinds the log. A log without a plus line that gives a date leaves the
// first-date flag clear, so the next log of the run is searched in its turn
// and the report still shows where its dates begin.
void FindFirstDate(RunState& rs) {
  std::string_view line;
  while (rs.log.NextPlusLine(line)) {
    rs.first_date.assign(WorkingText(line).substr(0, kDateLength));
    if (!rs.first_date.empty()) {
      rs.first_date_flag = true;
      break;
    }
  }
  rs.log.Rewind();
}

// The marker steps of ScanPlusLine on the working text of a plus line. Each
// cut moves `from`, the start of what later steps see, further on.
void ScanMarkers(RunState& rs, std::string_view text) {
  const Markers m = FindMarkers(text);
  std::size_t from = 0;

  if (m.system != npos) {
    from = text.find(kSystemNameAfter) + kSystemNameAfter.size();
    rs.system_name.assign(text.substr(from));
  }

  const std::size_t country = FindFrom(text, kCountryMarker, m.country, from);
  if (country != npos) {
    // A line with a single blank after the word ("-Country Chile (CL)") is
    // still a country line: its name starts right after the marker.
    const std::size_t after = text.find(kCountryNameAfter, from);
    from = after != npos ? after + kCountryNameAfter.size() : country + kCountryMarker.size();
    const std::size_t end = text.find(kCountryNameEnd, from);
    AddCountry(rs, end != npos ? text.substr(from, end + 1 - from) : std::string_view());
  }

  if (FindFrom(text, kBlockedMarker, m.blocked, from) != npos)
    rs.blocked_count = AddCounts(rs.blocked_count, 1);
}

}  // namespace

void ScanPlusLine(RunState& rs, std::string_view line) {
  const std::string_view text = WorkingText(line);
  rs.latest_date.assign(text.substr(0, kDateLength));
  ScanMarkers(rs, text);
}

// A plus line without a marker changes nothing but the latest date, and only
// the date of the last plus line of the log is left standing. The main pass
// therefore takes the marker steps on the lines with a marker alone, and the
// latest date from the log's last plus line (a log with a marker line has
// one, since only plus lines are marker lines).
void ScanLog(RunState& rs) {
  if (!rs.first_date_flag) FindFirstDate(rs);
  static constexpr std::string_view kMarkers[] = {kSystemMarker, kCountryMarker, kBlockedMarker};
  std::string last;
  if (rs.log.SiftPlusLines(
          kMarkers, [&](std::string_view line) { ScanMarkers(rs, WorkingText(line)); }, last,
          2 + kDateLength))
    rs.latest_date.assign(WorkingText(last).substr(0, kDateLength));
  rs.table.entry_count = rs.table.next_free;
  rs.log.Close();
}
