// make-logs: lays out a made-up board directory for the benchmarks.
//
//   make-logs DIR DATE BYTES [DAYS [SEED]]
//
// writes DIR/logs/zor.<stamp>.log for DATE (YYYY-MM-DD) and the DAYS - 1
// following days (7 days by default), about BYTES in all, and then
// DIR/board.txt, which names the date, the size, the seed and the logs in the
// order a run reads them. The same arguments give the same bytes from the same
// version of make-logs, which `make-logs --version` prints; board.txt records
// it too, so that a board made by an older version is not taken for current.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log_maker.h"

namespace {

// Raised whenever a change here changes the logs made.
constexpr int kVersion = 2;

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void MakeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create " + path);
}

int Usage() {
  std::fprintf(stderr, "usage: make-logs DIR YYYY-MM-DD BYTES [DAYS [SEED]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("%d\n", kVersion);
    return 0;
  }
  if (argc < 4 || argc > 6) return Usage();
  const std::string dir = argv[1];
  int year, month, day;
  if (std::sscanf(argv[2], "%d-%d-%d", &year, &month, &day) != 3 || month < 1 || month > 12 ||
      day < 1 || day > DaysIn(year, month))
    return Usage();
  const uint64_t bytes = std::strtoull(argv[3], nullptr, 10);
  const int days = argc > 4 ? std::atoi(argv[4]) : 7;
  const uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1;
  if (bytes == 0 || days < 1) return Usage();

  // A run finds the following days' logs by adding the day offset to the
  // stamp as an integer, so the days must stay in the month and keep the
  // number of digits of their day for the names to be the calendar's.
  const int last_day = day + days - 1;
  if (last_day > DaysIn(year, month) || (day < 10 && last_day >= 10)) {
    std::fprintf(stderr, "make-logs: %d following days of %s leave the month or reach day 10\n",
                 days - 1, argv[2]);
    return 2;
  }

  try {
    MakeDir(dir);
    MakeDir(dir + "/logs");
    const long stamp =
        std::atol((std::to_string(year) + std::to_string(month) + std::to_string(day)).c_str());

    // Days differ in size a little; together they make the size asked for.
    Rng rng(seed);
    std::vector<double> weight(static_cast<std::size_t>(days));
    double sum = 0;
    for (double& w : weight) sum += (w = 0.75 + 0.5 * rng.Below(1000) / 1000.0);

    const CountryPicker countries(seed);
    std::vector<DayLog> logs(static_cast<std::size_t>(days));
    for (int k = 0; k < days; ++k) {
      DayLog& log = logs[static_cast<std::size_t>(k)];
      log.path = dir + "/logs/zor." + std::to_string(stamp + k) + ".log";
      log.year = year;
      log.month = month;
      log.day = day + k;
      log.bytes = static_cast<uint64_t>(bytes * weight[static_cast<std::size_t>(k)] / sum);
      if (log.bytes == 0) log.bytes = 1;
      log.seed = seed * 1000003 + static_cast<uint64_t>(k);
      log.line_end = k % 2 == 0 ? LineEnd::kCrLf : LineEnd::kLf;
      log.last_line_ended = k != days - 1;
    }

    std::vector<std::exception_ptr> failed(logs.size());
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < logs.size(); ++k) {
      workers.emplace_back([&, k] {
        try {
          WriteDayLog(logs[k], countries);
        } catch (...) {
          failed[k] = std::current_exception();
        }
      });
    }
    for (std::thread& t : workers) t.join();
    for (const std::exception_ptr& e : failed)
      if (e) std::rethrow_exception(e);

    std::ofstream board(dir + "/board.txt");
    board << "maker=" << kVersion << "\ndate=" << argv[2] << "\nbytes=" << bytes
          << "\ndays=" << days << "\nseed=" << seed << "\nlogs=";
    for (int k = 0; k < days; ++k)
      board << (k > 0 ? " " : "") << "logs/zor." << stamp + k << ".log";
    board << "\n";
    if (!board.flush()) throw std::runtime_error("cannot write " + dir + "/board.txt");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-logs: %s\n", e.what());
    return 1;
  }
  return 0;
}
