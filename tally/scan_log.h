// The log scanner.
#ifndef TALLY_SCAN_LOG_H_
#define TALLY_SCAN_LOG_H_

#include <string_view>

struct RunState;

// Reads the open log (rs.log) to its end and folds it into the run state: on
// the first log of the run the first date (see FindFirstDate), and from every
// line that starts with "+" the latest date, the system name, a country entry
// and the blocked count (see ScanPlusLine). Then sets the entry count to the
// next free index and closes the log. Throws EInOutError when reading,
// rewinding or closing fails.
void ScanLog(RunState& rs);

// Folds one line that starts with "+" into the run state. Of its text after
// the first two bytes, in this order, each step seeing what the earlier cuts
// left:
//   - the latest date becomes its first ten bytes;
//   - when it holds "-S: NUL SYS ", it is cut through the first "NUL SYS "
//     and the system name becomes the rest;
//   - when it holds "-Country ", it is cut through the first "Country  "
//     (through the first "-Country " when there is no "Country  ") and the
//     country name, up to and including the blank of the first " (", is
//     added to the tally table (empty when there is no " (");
//   - when it holds "-Blocked connection", the blocked count rises by one.
void ScanPlusLine(RunState& rs, std::string_view line);

#endif  // TALLY_SCAN_LOG_H_
