#include "run_tally.h"

#include <sys/stat.h>

#include <charconv>

#include "order_names.h"
#include "run_state.h"
#include "scan_log.h"
#include "start_up.h"
#include "tally_table.h"
#include "write_report.h"

std::string FollowingDayLogName(const std::string& date_stamp, int32_t offset) {
  int64_t stamp = 0;  // at most eight digits, so it always fits
  std::from_chars(date_stamp.data(), date_stamp.data() + date_stamp.size(), stamp);
  return LogFileName(std::to_string(stamp + offset));
}

bool LogExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// Reads the logs of the days after today, one after another, until the first
// day whose log does not exist. A name found at the end of one round is
// tested once more at the start of the next, right before it is opened.
void ScanFollowingDays(RunState& rs) {
  rs.day_offset = 1;
  for (;;) {
    if (LogExists(FollowingDayLogName(rs.date_stamp, rs.day_offset))) {
      OpenDayLog(rs, FollowingDayLogName(rs.date_stamp, rs.day_offset));
      ScanLog(rs);
      ++rs.day_offset;
    }
    if (!LogExists(FollowingDayLogName(rs.date_stamp, rs.day_offset))) break;
  }
}

}  // namespace

void RunTally(RunState& rs) {
  StartUp(rs);
  ScanLog(rs);
  ScanFollowingDays(rs);
  MergeNames(rs);
  OrderNames(rs);
  WriteReport(rs);
}
