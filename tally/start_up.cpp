#include "start_up.h"

#include <ctime>
#include <utility>

#include "failure.h"
#include "run_state.h"
#include "version.h"

std::string DateStamp(int year, int month, int day) {
  return std::to_string(year) + std::to_string(month) + std::to_string(day);
}

std::string LogFileName(std::string_view stamp) {
  std::string name = "logs/zor.";
  name += stamp;
  name += ".log";
  return name;
}

void OpenDayLog(RunState& rs, std::string name) {
  rs.log.Close();  // normally closed already; a failure here is no failure to open
  try {
    rs.log.Open(std::move(name));
  } catch (const EInOutError& e) {
    throw FileFailure(e);
  }
}

void StartUp(RunState& rs) {
  FormPlatformLabel(rs);
  FormVersionString(rs);

  // The date is read once: a run that goes on past midnight keeps its stamp.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) throw Failure("EConvertError", "Invalid date");
  rs.date_stamp = DateStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);

  OpenDayLog(rs, LogFileName(rs.date_stamp));

  rs.table[1] = countrec{};
  rs.table.next_free = 1;
  rs.first_date_flag = false;
  rs.system_name.clear();
  rs.blocked_count = 0;
}
