// The run sequence.
#ifndef TALLY_RUN_TALLY_H_
#define TALLY_RUN_TALLY_H_

#include <cstdint>
#include <string>

struct RunState;

// Runs the stages in order: start-up with today's log, its scan, the scans of
// the following days' logs, name merging, name ordering and the report.
// Returns when the report is written. Throws FileFailure when a log or the
// report file cannot be opened, and any other failure of a stage.
void RunTally(RunState& rs);

// The log name of the day `offset` days after the date stamp: the stamp read
// as an integer plus the offset, not a calendar date (the day after stamp
// 2024131 is 2024132).
std::string FollowingDayLogName(const std::string& date_stamp, int32_t offset);

// Whether a following day's log exists: the name, with symbolic links
// followed, is there and is not a directory. Opens nothing; whatever keeps
// the test from succeeding counts as missing.
bool LogExists(const std::string& name);

#endif  // TALLY_RUN_TALLY_H_
