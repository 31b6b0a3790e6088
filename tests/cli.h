// Running the real program in a temporary board directory.
#ifndef TESTS_CLI_H_
#define TESTS_CLI_H_

#include <string>
#include <vector>

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // all of stdout
  std::string err;  // all of stderr
};

// A temporary directory, removed with everything in it when the object goes.
// Paths given to its methods are relative to it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  void Write(const std::string& rel, const std::string& bytes) const;  // parents created
  std::string Read(const std::string& rel) const;                      // throws if missing
  bool Exists(const std::string& rel) const;                           // lstat
  void Mkdir(const std::string& rel) const;                            // parents created
  void Symlink(const std::string& target, const std::string& rel) const;
  void Chmod(const std::string& rel, unsigned mode) const;
  unsigned Mode(const std::string& rel) const;  // permission bits, lstat

  // Every path below it, sorted, links not followed: what a run left behind.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// Runs `argv` in directory `dir` with `env` added to the environment
// (entries "NAME=value"), with no input, and collects its output.
RunResult Run(const std::string& dir, const std::vector<std::string>& argv,
              const std::vector<std::string>& env = {});

// Runs `argv` as the program would be run: after `prefix`, in `dir`.
RunResult RunUnder(const std::string& dir, std::vector<std::string> prefix,
                   const std::vector<std::string>& argv);

// Runs `binary` (default: the program) in `dir` under faketime at local time
// `when` ("2024-03-14 12:00:00"), with a 60 s timeout. `prefix` comes before
// faketime on the command line (e.g. setpriv ...); `env` as for Run.
RunResult RunAt(const std::string& dir, const std::string& when,
                const std::vector<std::string>& prefix = {},
                const std::vector<std::string>& env = {}, const std::string& binary = "");

// The program and its twin built without the version record.
std::string ProgramPath();
std::string NoRecordProgramPath();

// Whether the tests run with the power to bypass file permissions (root).
bool RunningAsRoot();

// The prefix that runs a command without the two capabilities that let root
// read and search any file, so that permission faults happen as root too.
std::vector<std::string> WithoutFileOverrides();

// The prefix under which file permissions hold: WithoutFileOverrides() for
// root, nothing for anyone else.
std::vector<std::string> Unprivileged();

// The one line that a file failure writes to stdout.
std::string FileFailureLine(const std::string& description);

// Whether `err` is the whole unhandled failure report: the address line, the
// failure line (matching the regular expression `failure`), at least one
// trace line and an empty line.
bool IsUnhandledReport(const std::string& err, const std::string& failure);

// The lines of `text`, without their LFs.
std::vector<std::string> SplitLines(const std::string& text);

// The entry lines of a report: from its ninth line up to the next empty one.
std::vector<std::string> ReportEntries(const std::string& report);

#endif  // TESTS_CLI_H_
