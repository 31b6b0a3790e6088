// The report writer.
#ifndef TALLY_WRITE_REPORT_H_
#define TALLY_WRITE_REPORT_H_

#include <string>

struct RunState;

// The report's text, laid out for a width of 78: the system name, the
// heading, the date line, the entries with a non-empty name among entries 1
// to the entry count, the blocked line, the title and credit lines, each line
// ending in one LF.
std::string FormatReport(const RunState& rs);

// Writes FormatReport(rs) to "vornak.rpt" in the working directory, created
// (mode 0666 less the umask) or truncated, and closes it. Throws FileFailure
// when the file cannot be created or truncated, and EInOutError when writing
// or closing it fails; what reached the file then stays in it.
void WriteReport(const RunState& rs);

#endif  // TALLY_WRITE_REPORT_H_
