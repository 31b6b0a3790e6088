// The two ways a run ends early, each written in one place.
#ifndef TALLY_FAILURE_REPORT_H_
#define TALLY_FAILURE_REPORT_H_

#include "failure.h"

// Readies the unhandled failure report: running out of memory raises
// EOutOfMemory with the trace of the failed allocation, and the trace
// machinery is loaded while memory is still there.
void PrepareFailureReports();

// Writes "File handling error occurred. Details: " + the description + LF to
// stdout. Returns the exit status, 1.
int ReportFileFailure(const FileFailure& failure);

// Called from a catch handler: writes the unhandled failure report of the
// exception being handled to stderr:
//   An unhandled exception occurred at $<address>:
//   <kind>: <description>
//     $<address>            (one line per address of the trace)
//   <empty line>
// Addresses are 16 upper-case hex digits. Returns the exit status, 217.
int ReportUnhandledFailure();

#endif  // TALLY_FAILURE_REPORT_H_
