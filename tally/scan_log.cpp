#include "scan_log.h"

#include <algorithm>
#include <string_view>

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

bool Holds(std::string_view text, std::string_view marker) {
  return text.find(marker) != std::string_view::npos;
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

}  // namespace

void ScanPlusLine(RunState& rs, std::string_view line) {
  std::string_view text = WorkingText(line);
  rs.latest_date.assign(text.substr(0, kDateLength));

  if (Holds(text, kSystemMarker)) {
    text.remove_prefix(text.find(kSystemNameAfter) + kSystemNameAfter.size());
    rs.system_name.assign(text);
  }

  if (Holds(text, kCountryMarker)) {
    // A line with a single blank after the word ("-Country Chile (CL)") is
    // still a country line: its name starts right after the marker.
    std::size_t after = text.find(kCountryNameAfter);
    text.remove_prefix(after != std::string_view::npos ? after + kCountryNameAfter.size()
                                                       : text.find(kCountryMarker) +
                                                             kCountryMarker.size());
    std::size_t end = text.find(kCountryNameEnd);
    AddCountry(rs, end != std::string_view::npos ? text.substr(0, end + 1) : std::string_view());
  }

  if (Holds(text, kBlockedMarker)) rs.blocked_count = AddCounts(rs.blocked_count, 1);
}

void ScanLog(RunState& rs) {
  if (!rs.first_date_flag) FindFirstDate(rs);
  std::string_view line;
  while (rs.log.NextPlusLine(line)) ScanPlusLine(rs, line);
  rs.table.entry_count = rs.table.next_free;
  rs.log.Close();
}
