/*
 * Lays out the tally of a run as a text report and puts it into a file. FormatReport builds the
 * whole text in memory from the run state, appending line by line to one string through the small
 * helpers. WriteReport calls it before it opens the file, so a failure while formatting leaves an
 * earlier report untouched, and then passes the finished bytes to WriteAll.
 */
#include "write_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "failure.h"
#include "run_state.h"
#include "system_call.h"

namespace {

constexpr const char* kReportName = "vornak.rpt";
constexpr std::size_t kWidth = 78;
constexpr std::size_t kMargin = 7;
constexpr std::size_t kNameField = 55;
constexpr std::size_t kCountGap = 5;
// Equal to kNameField + kCountGap (55 + 5), so the blocked total starts in the same column as the
// entry counts, after 7 + 60 = 67 characters. Change them together.
constexpr std::size_t kBlockedField = 60;

constexpr std::string_view kHeading = "Connections by Country";
constexpr std::string_view kThrough = " through ";
constexpr std::string_view kSeparator =
    " -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=- ";
constexpr std::string_view kBlockedLabel = "Blocked Connections";
constexpr std::string_view kTitle = "Tavisk Zembra Country Count v";
constexpr std::string_view kCredit = "Orlund(Tavisk)";

void Line(std::string& out, std::string_view text) {
  out += text;
  out += '\n';
}

// A text shorter than the width, centred with one blank more before it than
// after it when the two cannot be equal; a longer one as it is.
void Centred(std::string& out, std::string_view text) {
  const std::size_t n = text.size();
  if (n >= kWidth) return Line(out, text);
  // For n = 5 this gives 39 - 2 = 37 blanks before and 39 - 3 = 36 after, 78 in all.
  out.append(kWidth / 2 - n / 2, ' ');
  out += text;
  out.append(kWidth / 2 - (n + 1) / 2, ' ');
  out += '\n';
}

// `text` followed by blanks up to `width`; never cut.
void Filled(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// One write may take only part of the data, so the loop drops what was taken and goes on with the
// rest.
void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = RetryInterrupted([&] { return ::write(fd, data.data(), data.size()); });
    if (n < 0) throw EInOutError::FromErrno(errno);
    if (n == 0) throw EInOutError::FromErrno(ENOSPC);  // no room, and no error to say so
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string FormatReport(const RunState& rs) {
  std::string out;
  Line(out, "");
  Centred(out, rs.system_name);
  Centred(out, kHeading);
  Line(out, "");
  Centred(out, rs.first_date + std::string(kThrough) + rs.latest_date);
  Line(out, "");
  Centred(out, kSeparator);
  Line(out, "");
  for (int32_t i = 1; i <= rs.table.entry_count; ++i) {
    const countrec& e = rs.table[i];
    if (e.name.empty()) continue;
    out.append(kMargin, ' ');
    Filled(out, e.name, kNameField);
    out.append(kCountGap, ' ');
    Line(out, std::to_string(e.count));
  }
  Line(out, "");
  Centred(out, kSeparator);
  Line(out, "");
  out.append(kMargin, ' ');
  Filled(out, kBlockedLabel, kBlockedField);
  Line(out, std::to_string(rs.blocked_count));
  Line(out, "");
  Centred(out, kSeparator);
  Line(out, "");
  Centred(out, std::string(kTitle) + rs.version_string + " " + rs.platform_label);
  Centred(out, kCredit);
  return out;
}

void WriteReport(const RunState& rs) {
  const std::string report = FormatReport(rs);

  const int fd = RetryInterrupted(
      [] { return ::open(kReportName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
  if (fd < 0) throw FileFailure(EInOutError::FromErrno(errno));

  try {
    WriteAll(fd, report);
  } catch (...) {
    ::close(fd);
    // The error that stopped the writing goes on to the caller; the result of the close above is
    // ignored.
    throw;
  }
  // Outside the try block, so that a failing close does not lead to a second one in the handler.
  CloseFile(fd);
}
