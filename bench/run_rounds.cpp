// run-rounds: times shell commands against each other, interleaved.
//
//   run-rounds [--rounds N] [--warmup N] [--bytes B] [--base LABEL] [--tsv FILE]
//              DIR LABEL CMD [LABEL CMD]...
//
// Runs every command (through /bin/sh, in DIR, its standard output to a
// scratch file) once per round, the rounds after the warm-up ones counted. Each round
// starts with the next command in turn, so no command always follows the
// same one, and slow drift of the machine falls on all of them alike. Prints
// a Markdown table: median wall time, throughput over B bytes, throughput as
// a multiple of the base command's (the median of the per-round ratios), and
// the peak resident memory of any run; with --tsv, the same figures as
// tab-separated lines (label, seconds, MB/s, ratio, KiB) in FILE. Fails when a
// command fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string label;
  std::string line;
  std::vector<double> seconds;  // one per counted round
  long peak_kib = 0;
};

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Where the commands' standard output goes: a file, not /dev/null, since
// GNU grep stops at the first match when it sees its output thrown away.
int g_output = -1;

// Runs one command; returns its wall time and raises its peak memory.
double RunOnce(Command& c) {
  double start = Now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("run-rounds: fork");
    std::exit(1);
  }
  if (pid == 0) {
    if (dup2(g_output, 1) < 0) _exit(126);
    execl("/bin/sh", "sh", "-c", c.line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) {
    std::perror("run-rounds: wait4");
    std::exit(1);
  }
  double elapsed = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "run-rounds: \"%s\" failed (status %d)\n", c.line.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    std::exit(1);
  }
  c.peak_kib = std::max(c.peak_kib, ru.ru_maxrss);  // the child and what it waited for
  return elapsed;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Usage() {
  std::fprintf(stderr,
               "usage: run-rounds [--rounds N] [--warmup N] [--bytes B] [--base LABEL] "
               "[--tsv FILE] DIR LABEL CMD [LABEL CMD]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 10, warmup = 1;
  double bytes = 0;
  std::string base, tsv;
  int a = 1;
  for (; a + 1 < argc && std::strncmp(argv[a], "--", 2) == 0; a += 2) {
    if (std::strcmp(argv[a], "--rounds") == 0) {
      rounds = std::atoi(argv[a + 1]);
    } else if (std::strcmp(argv[a], "--warmup") == 0) {
      warmup = std::atoi(argv[a + 1]);
    } else if (std::strcmp(argv[a], "--bytes") == 0) {
      bytes = std::atof(argv[a + 1]);
    } else if (std::strcmp(argv[a], "--base") == 0) {
      base = argv[a + 1];
    } else if (std::strcmp(argv[a], "--tsv") == 0) {
      tsv = argv[a + 1];
    } else {
      return Usage();
    }
  }
  if (rounds < 1 || warmup < 0 || argc - a < 3 || (argc - a - 1) % 2 != 0) return Usage();
  FILE* output = std::tmpfile();
  if (output == nullptr) {
    std::perror("run-rounds: tmpfile");
    return 1;
  }
  g_output = fileno(output);
  FILE* table = nullptr;
  if (!tsv.empty() && (table = std::fopen(tsv.c_str(), "w")) == nullptr) {
    std::perror(tsv.c_str());
    return 1;
  }
  if (chdir(argv[a]) != 0) {
    std::perror(argv[a]);
    return 1;
  }
  std::vector<Command> commands;
  for (int i = a + 1; i + 1 < argc; i += 2) commands.push_back({argv[i], argv[i + 1], {}, 0});
  std::size_t base_index = 0;
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i].label == base) base_index = i;

  const std::size_t n = commands.size();
  const bool progress = isatty(2);
  for (int r = 0; r < warmup + rounds; ++r) {
    if (progress)
      std::fprintf(stderr, "\rround %d of %d%s", r + 1, warmup + rounds,
                   r < warmup ? " (warm-up)" : "          ");
    for (std::size_t k = 0; k < n; ++k) {
      Command& c = commands[(static_cast<std::size_t>(r) + k) % n];
      double t = RunOnce(c);
      if (r >= warmup) c.seconds.push_back(t);
    }
  }
  if (progress) std::fprintf(stderr, "\r%40s\r", "");

  const Command& b = commands[base_index];
  std::printf("| command | median wall time | MB/s | throughput vs `%s` | peak RSS |\n",
              b.label.c_str());
  std::printf("|---|--:|--:|--:|--:|\n");
  for (const Command& c : commands) {
    std::vector<double> ratio;
    for (std::size_t r = 0; r < c.seconds.size(); ++r) ratio.push_back(b.seconds[r] / c.seconds[r]);
    double median = Median(c.seconds);
    std::printf("| `%s` | %.3f s | %.0f | %.2f × | %.1f MiB |\n", c.label.c_str(), median,
                bytes / median / 1e6, Median(ratio), static_cast<double>(c.peak_kib) / 1024);
    if (table != nullptr)
      std::fprintf(table, "%s\t%.4f\t%.0f\t%.3f\t%ld\n", c.label.c_str(), median,
                   bytes / median / 1e6, Median(ratio), c.peak_kib);
  }
  if (table != nullptr && std::fclose(table) != 0) {
    std::perror(tsv.c_str());
    return 1;
  }
  std::printf("\n%d rounds after %d warm-up round%s, commands interleaved; %.0f bytes.\n", rounds,
              warmup, warmup == 1 ? "" : "s", bytes);
  return 0;
}
