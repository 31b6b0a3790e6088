#include "failure_report.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "system_call.h"

namespace {

constexpr int kFileFailureStatus = 1;
constexpr int kUnhandledStatus = 217;

// Output straight to a descriptor, without the stdio buffers, so that all of
// it is out before the process ends. Allocates nothing.
void WriteOut(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = RetryInterrupted([&] { return ::write(fd, text.data(), text.size()); });
    if (n <= 0) return;  // nowhere left to report to
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WriteAddress(int fd, const char* before, void* address, const char* after) {
  char line[64];
  int n = std::snprintf(line, sizeof line, "%s$%016" PRIXPTR "%s", before,
                        reinterpret_cast<uintptr_t>(address), after);
  WriteOut(fd, std::string_view(line, static_cast<std::size_t>(n)));
}

void WriteUnhandledReport(std::string_view kind, std::string_view description, const Trace& trace) {
  const int fd = STDERR_FILENO;
  WriteAddress(fd, "An unhandled exception occurred at ", trace.size() > 0 ? trace[0] : nullptr,
               ":\n");
  WriteOut(fd, kind);
  WriteOut(fd, ": ");
  WriteOut(fd, description);
  WriteOut(fd, "\n");
  for (int i = 0; i < trace.size(); ++i) WriteAddress(fd, "  ", trace[i], "\n");
  WriteOut(fd, "\n");
}

// The type of the exception being handled, as written in the source. The
// name is made once per process, just before it ends, and never freed.
const char* CurrentExceptionTypeName() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "Exception";
  int status = 0;
  char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  return status == 0 && name != nullptr ? name : type->name();
}

}  // namespace

void PrepareFailureReports() {
  std::set_new_handler([] { throw EOutOfMemory(); });
  Trace::Capture();  // the first capture loads the unwinder
}

int ReportFileFailure(const FileFailure& failure) {
  WriteOut(STDOUT_FILENO, "File handling error occurred. Details: ");
  WriteOut(STDOUT_FILENO, failure.description());
  WriteOut(STDOUT_FILENO, "\n");
  return kFileFailureStatus;
}

int ReportUnhandledFailure() {
  try {
    throw;
  } catch (const Failure& f) {
    WriteUnhandledReport(f.kind(), f.description(), f.trace());
  } catch (const EOutOfMemory& e) {
    WriteUnhandledReport("EOutOfMemory", e.what(), e.trace());
  } catch (const std::bad_alloc&) {
    WriteUnhandledReport("EOutOfMemory", "Out of memory", Trace::Capture());
  } catch (const std::exception& e) {
    WriteUnhandledReport(CurrentExceptionTypeName(), e.what(), Trace::Capture());
  } catch (...) {
    WriteUnhandledReport(CurrentExceptionTypeName(), "Unknown failure", Trace::Capture());
  }
  return kUnhandledStatus;
}
