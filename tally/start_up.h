// Start-up and the opening of a day's log.
#ifndef TALLY_START_UP_H_
#define TALLY_START_UP_H_

#include <string>
#include <string_view>

struct RunState;

// Forms the platform label and the version string, sets the date stamp from
// today's local date, opens today's log and clears the tally state. Throws
// FileFailure when today's log cannot be opened (nothing is cleared then),
// and a Failure when the version record is missing or damaged (before the
// date is read and before any log is opened).
void StartUp(RunState& rs);

// "%d%d%d" of year, month and day: no separators, no leading zeros.
std::string DateStamp(int year, int month, int day);

// "logs/zor." + stamp + ".log".
std::string LogFileName(std::string_view stamp);

// Binds rs.log to `name` and opens it for reading at its first byte. Throws
// FileFailure when it cannot be opened.
void OpenDayLog(RunState& rs, std::string name);

#endif  // TALLY_START_UP_H_
