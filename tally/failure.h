// Failures of a run. Every failure is an exception caught once, in main:
//
//   FileFailure  the file failure report: a log or the report file could not
//                be opened or created. One line on stdout, exit status 1.
//   Failure      everything else that no stage handles (EInOutError and the
//                other kinds below). The unhandled failure report on stderr,
//                exit status 217.
//
// A Failure records the trace of return addresses where it is constructed,
// which is where it is raised.
#ifndef TALLY_FAILURE_H_
#define TALLY_FAILURE_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

// The return addresses of the calls that led to a point in the program,
// innermost first. Capturing allocates nothing, so it also works when memory
// has run out.
class Trace {
 public:
  static constexpr int kMaxFrames = 64;

  // Captures the trace of the caller of Capture's caller, skipping `skip`
  // further frames.
  static Trace Capture(int skip = 0);

  int size() const { return size_; }
  void* operator[](int i) const { return frames_[i]; }

 private:
  void* frames_[kMaxFrames] = {};
  int size_ = 0;
};

// A failure that no stage handles: it ends the run through the unhandled
// failure report. `kind` names the class of failure ("EInOutError").
class Failure : public std::exception {
 public:
  Failure(std::string kind, std::string description);

  const std::string& kind() const { return kind_; }
  const std::string& description() const { return description_; }
  const Trace& trace() const { return trace_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string kind_;
  std::string description_;
  Trace trace_;
};

// A failed file operation, with its input/output result code and the
// description that the code selects.
class EInOutError : public Failure {
 public:
  explicit EInOutError(uint16_t code);

  // The failure for the system error number `err`.
  static EInOutError FromErrno(int err);

  uint16_t code() const { return code_; }

  // The result code for a system error number.
  static uint16_t CodeForErrno(int err);
  // The description of a result code.
  static std::string Describe(uint16_t code);

 private:
  uint16_t code_;
};

// Memory ran out. Raised by the program's new handler, so it carries the trace
// of the allocation that failed; it is still a std::bad_alloc to the library.
class EOutOfMemory : public std::bad_alloc {
 public:
  EOutOfMemory() : trace_(Trace::Capture(1)) {}
  const char* what() const noexcept override { return "Out of memory"; }
  const Trace& trace() const { return trace_; }

 private:
  Trace trace_;
};

// A log or the report file could not be opened or created. Carries the
// description of the input/output failure; main writes the file failure
// report. Not a Failure: nothing but main may take it for one.
class FileFailure {
 public:
  explicit FileFailure(const EInOutError& cause) : description_(cause.description()) {}
  const std::string& description() const { return description_; }

 private:
  std::string description_;
};

#endif  // TALLY_FAILURE_H_
