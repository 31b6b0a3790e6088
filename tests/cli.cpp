/*
 * Gives the tests a scratch directory and runs programs in it. RunUnder and RunAt only put a
 * command line together and hand it to Run, which starts the child, collects both output streams
 * until they end and then waits for its status. The functions after them supply program paths,
 * command prefixes that make file permissions count, and checks on the text a run produced.
 */
#include "cli.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The message takes its reason from errno, so the failing call must have set it.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp writes the name it chose over the six X's, so it needs a buffer of its own that can be
  // changed.
  std::string pattern = (fs::temp_directory_path() / "country-count-test.XXXXXX").string();
  Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
  // Searchable by everyone, so the tests can run the program as another user.
  Check(::chmod(path_.c_str(), 0755) == 0, "chmod " + path_);
}

// Errors go into ec and are dropped, so that cleaning up does not throw out of a destructor.
TempDir::~TempDir() {
  std::error_code ec;
  // Give back every permission a test took away, so everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // fs::permissions follows links, so without this skip it would change the mode of the target,
    // which may lie outside the directory.
    if (it->is_symlink(ec)) {
      it.disable_recursion_pending();
      continue;
    }
    // The iterator enters a directory only on the next increment, so the permissions added here
    // come in time to open it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& rel, const std::string& bytes) const {
  fs::path p = *this / rel;
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::Read(const std::string& rel) const {
  std::ifstream f(*this / rel, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + rel);
  std::ostringstream s;
  // An empty file makes this set failbit on s, but str() still returns an empty string.
  s << f.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& rel) const {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still exists here.
  return ::lstat((*this / rel).c_str(), &st) == 0;
}

void TempDir::Mkdir(const std::string& rel) const { fs::create_directories(*this / rel); }

void TempDir::Symlink(const std::string& target, const std::string& rel) const {
  fs::path p = *this / rel;
  fs::create_directories(p.parent_path());
  Check(::symlink(target.c_str(), p.c_str()) == 0, "symlink " + rel);
}

void TempDir::Chmod(const std::string& rel, unsigned mode) const {
  Check(::chmod((*this / rel).c_str(), mode) == 0, "chmod " + rel);
}

unsigned TempDir::Mode(const std::string& rel) const {
  struct stat st;
  Check(::lstat((*this / rel).c_str(), &st) == 0, "lstat " + rel);
  // Keeps the set-user-ID, set-group-ID and sticky bits besides the nine permission bits.
  return st.st_mode & 07777;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(path_); it != fs::recursive_directory_iterator();
       ++it) {
    paths.push_back(it->path().lexically_relative(path_).string());
  }
  // The iterator promises no order, so sorting is what makes the list comparable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

RunResult Run(const std::string& dir, const std::vector<std::string>& argv,
              const std::vector<std::string>& env) {
  int out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the child, except for the copies that dup2 makes as 1
  // and 2, which do not inherit the flag.
  Check(::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0, "pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  // The added entries go before the inherited ones because getenv in glibc returns the first
  // match, so they win over a variable of the same name.
  std::vector<std::string> environment(env);
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  // These pointers lead into environment and argv_copy, so neither may change until the spawn has
  // returned.
  std::vector<char*> envp, args;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy(argv);
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    // posix_spawnp returns its error number instead of setting errno, where Check looks for it.
    errno = rc;
    Check(false, "spawn " + argv[0]);
  }

  RunResult result;
  // Both pipes are watched at once, since a child blocked on a full one would never finish the
  // other. End of file comes only when all write ends are closed, which is why the parent closed
  // its own after the spawn.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips a negative descriptor, so the other stream can go on alone.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult RunUnder(const std::string& dir, std::vector<std::string> prefix,
                   const std::vector<std::string>& argv) {
  prefix.insert(prefix.end(), argv.begin(), argv.end());
  return Run(dir, prefix);
}

RunResult RunAt(const std::string& dir, const std::string& when,
                const std::vector<std::string>& prefix, const std::vector<std::string>& env,
                const std::string& binary) {
  std::vector<std::string> argv(prefix);
  argv.insert(argv.end(),
              {"timeout", "60", "faketime", when, binary.empty() ? ProgramPath() : binary});
  std::vector<std::string> environment(env);
  // The sanitizer runtime must not insist on coming before libfaketime.
  environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return Run(dir, argv, environment);
}

std::string ProgramPath() { return COUNTRY_COUNT_BIN; }
std::string NoRecordProgramPath() { return COUNTRY_COUNT_NORECORD_BIN; }

bool RunningAsRoot() { return ::geteuid() == 0; }

std::vector<std::string> WithoutFileOverrides() {
  // When root executes a program, the kernel grants it the inheritable set joined with the
  // bounding set, so a capability must leave both to stay gone.
  return {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
          "--bounding-set=-dac_override,-dac_read_search", "--"};
}

std::vector<std::string> Unprivileged() {
  return RunningAsRoot() ? WithoutFileOverrides() : std::vector<std::string>{};
}

std::string FileFailureLine(const std::string& description) {
  return "File handling error occurred. Details: " + description + "\n";
}

bool IsUnhandledReport(const std::string& err, const std::string& failure) {
  const std::string address = "\\$[0-9A-F]{16}";
  // The text of failure goes in as it is: special characters meant literally must be escaped, and
  // alternatives need a group of their own.
  const std::regex report("An unhandled exception occurred at " + address + ":\n" + failure +
                          "\n(  " + address + "\n)+\n");
  return std::regex_match(err, report);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A last line without an LF still counts, and an LF at the very end adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ReportEntries(const std::string& report) {
  std::vector<std::string> lines = SplitLines(report), entries;
  // Index 8 is the line after the eight that FormatReport writes first. With no entries it is
  // already the empty line, and the result is empty.
  for (std::size_t i = 8; i < lines.size() && !lines[i].empty(); ++i) entries.push_back(lines[i]);
  return entries;
}
