// The state that the stages of a run share, from start-up to exit.
#ifndef TALLY_RUN_STATE_H_
#define TALLY_RUN_STATE_H_

#include <cstdint>
#include <string>

#include "log_file.h"
#include "tally_table.h"

struct RunState {
  // Formed at start-up.
  std::string platform_label;
  std::string version_string;
  std::string date_stamp;  // "%d%d%d" of today's local year, month and day

  // The log being read: today's, then each following day's.
  LogFile log;
  int32_t day_offset = 0;

  // What the scans gather.
  TallyTable table;
  std::string first_date;   // from the first plus line of the run with a date
  std::string latest_date;  // from the latest plus line
  std::string system_name;
  int32_t blocked_count = 0;
  bool first_date_flag = false;  // set once the first date has been searched
};

#endif  // TALLY_RUN_STATE_H_
