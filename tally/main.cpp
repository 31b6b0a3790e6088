// country-count: tallies the connections by country and the blocked
// connections in a bulletin-board system's daily logs and writes vornak.rpt.
// Run it in the board's directory; it takes no arguments.
#include <memory>

#include "failure_report.h"
#include "run_state.h"
#include "run_tally.h"

int main() {
  PrepareFailureReports();
  try {
    auto rs = std::make_unique<RunState>();
    RunTally(*rs);
    return 0;
  } catch (const FileFailure& failure) {
    return ReportFileFailure(failure);
  } catch (...) {
    return ReportUnhandledFailure();
  }
}
