#include "log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "byte_scan.h"
#include "failure.h"
#include "system_call.h"

LogFile::LogFile()
    : block_(new char[kBlockSize + kPadding]()), pairs_(new uint64_t[kBlockSize / 64]) {}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LogFile::Open(std::string name) {
  if (fd_ >= 0) Close();
  name_ = std::move(name);
  at_eof_ = false;
  pos_ = end_ = block_.get();
  lf_pending_ = false;
  long_line_.clear();

  const int fd = RetryInterrupted([&] { return ::open(name_.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) throw EInOutError::FromErrno(errno);
  fd_ = fd;
}

void LogFile::Rewind() {
  std::string name = name_;
  Close();
  Open(std::move(name));
}

void LogFile::Close() {
  int fd = fd_;
  fd_ = -1;
  // The descriptor is released even when close reports a failure, so it is
  // never closed twice.
  if (fd >= 0) CloseFile(fd);
}

bool LogFile::Fill() {
  if (at_eof_) return false;
  const ssize_t n = RetryInterrupted([&] { return ::read(fd_, block_.get(), kBlockSize); });
  if (n < 0) throw EInOutError::FromErrno(errno);
  if (n == 0) {
    at_eof_ = true;
    return false;
  }
  pos_ = block_.get();
  end_ = pos_ + n;
  std::memset(block_.get() + n, 0, kPadding);  // no line end past the data
  mask_base_ = nullptr;
  if (lf_pending_) {
    lf_pending_ = false;
    if (*pos_ == '\n') ++pos_;  // the LF of a CR LF split between blocks
  }
  return true;
}

// The line ends of 64 bytes at a time are kept as a bit mask, so finding the
// next one is mostly a shift and a count of zero bits.
const char* LogFile::FindLineEnd(const char* p) {
  while (p < end_) {
    if (mask_base_ == nullptr || p < mask_base_ || p - mask_base_ >= 64) {
      mask_base_ = p;
      mask_ = Match64(p, '\n', '\r');
    }
    const uint64_t ends = mask_ & (~uint64_t{0} << (p - mask_base_));
    if (ends != 0) {
      const char* e = mask_base_ + __builtin_ctzll(ends);
      return e < end_ ? e : end_;
    }
    p = mask_base_ + 64;
  }
  return end_;
}

void LogFile::PassLineEnd(const char* e) {
  pos_ = e + 1;
  if (*e != '\r') return;
  if (pos_ < end_) {
    if (*pos_ == '\n') ++pos_;
  } else {
    lf_pending_ = true;
  }
}

bool LogFile::NextPlusLine(std::string_view& line) {
  bool plus = false;
  while (NextLine(line, plus))
    if (plus) return true;
  return false;
}

bool LogFile::NextLine(std::string_view& line, bool& plus) {
  for (;;) {
    if (pos_ == end_ && !Fill()) return false;
    if (pos_ == end_) continue;  // the block held only the LF of a split CR LF
    const char* start = pos_;
    plus = *start == '+';
    const char* e = FindLineEnd(start);
    if (e != end_) {
      PassLineEnd(e);
      line = std::string_view(start, static_cast<std::size_t>(e - start));
      return true;
    }
    // The line runs past the block. Only a plus line is kept, whole.
    if (plus) long_line_.assign(start, end_);
    pos_ = end_;
    bool ended = false;
    while (!ended && Fill()) {
      e = FindLineEnd(pos_);
      if (plus) long_line_.append(pos_, e);
      if (e != end_) {
        PassLineEnd(e);
        ended = true;
      } else {
        pos_ = end_;
      }
    }
    line = plus ? std::string_view(long_line_) : std::string_view();
    return true;
  }
}

namespace {

// The start of the line that holds p: the byte after the last line end in
// [begin, p), or begin.
const char* LineStart(const char* begin, const char* p) {
  const char* end = FindLastEither(begin, p, '\n', '\r');
  return end != nullptr ? end + 1 : begin;
}

// Whether `text` starts with one of `markers`.
bool StartsWithAny(std::string_view text, std::span<const std::string_view> markers) {
  for (std::string_view marker : markers)
    if (text.size() >= marker.size() && text[1] == marker[1] && text.starts_with(marker))
      return true;
  return false;
}

bool HoldsAny(std::string_view line, std::span<const std::string_view> markers) {
  bool holds = false;
  ForEachByte(line.data(), line.size(), markers[0][0],
              [&](std::size_t at) { holds = holds || StartsWithAny(line.substr(at), markers); });
  return holds;
}

}  // namespace

bool LogFile::SiftPlusLines(std::span<const std::string_view> markers,
                            const std::function<void(std::string_view)>& visit, std::string& last,
                            std::size_t last_size) {
  bool found = false;
  auto keep_last = [&](const char* begin, const char* end) {
    last.assign(begin, std::min(static_cast<std::size_t>(end - begin), last_size));
    found = true;
  };
  for (;;) {
    if (pos_ == end_ && !Fill()) return found;
    if (pos_ == end_) continue;

    // The whole lines of the block, up to its last line end.
    const char* last_end = FindLastEither(pos_, end_, '\n', '\r');
    if (last_end != nullptr) {
      const char *plus_begin, *plus_end;
      if (SiftBlock(pos_, last_end + 1, markers, visit, &plus_begin, &plus_end))
        keep_last(plus_begin, plus_end);
      PassLineEnd(last_end);
    }
    // A line that runs on into the next block is read as a line on its own.
    if (pos_ == end_) continue;
    std::string_view line;
    bool plus = false;
    if (!NextLine(line, plus)) return found;
    if (!plus) continue;
    if (HoldsAny(line, markers)) visit(line);
    keep_last(line.data(), line.data() + line.size());
  }
}

// The places where a marker may start are found through the markers' first
// two bytes, for the whole block at once; there the first eight bytes are
// compared as one word, and only lines that hold a marker are bounded. The
// padding after the block makes the reads past `done` safe, and holds no
// marker.
bool LogFile::SiftBlock(const char* begin, const char* done,
                        std::span<const std::string_view> markers,
                        const std::function<void(std::string_view)>& visit, const char** last_begin,
                        const char** last_end) {
  assert(!markers.empty() && markers.size() <= 3);
  assert(done - begin <= static_cast<std::ptrdiff_t>(kBlockSize));
  uint64_t heads[3];
  for (std::size_t k = 0; k < markers.size(); ++k) {
    assert(markers[k].size() >= 8 && markers[k].size() <= kPadding);
    assert(markers[k][0] == markers[0][0]);
    assert(markers[k].find_first_of("\n\r") == std::string_view::npos);
    std::memcpy(&heads[k], markers[k].data(), sizeof heads[k]);
  }
  auto marker_at = [&](const char* at) {
    uint64_t head;
    std::memcpy(&head, at, sizeof head);
    for (std::size_t k = 0; k < markers.size(); ++k)
      if (head == heads[k] &&
          std::memcmp(at + 8, markers[k].data() + 8, markers[k].size() - 8) == 0)
        return true;
    return false;
  };

  const char seconds[3] = {markers[0][1], markers[markers.size() > 1 ? 1 : 0][1],
                           markers[markers.size() > 2 ? 2 : 0][1]};
  const std::size_t size = static_cast<std::size_t>(done - begin);
  MarkPairs(begin, size, markers[0][0], seconds, pairs_.get());
  const char* next_line = begin;  // markers before it lie in a line already seen
  for (std::size_t w = 0; 64 * w < size; ++w) {
    for (uint64_t hits = pairs_[w]; hits != 0; hits &= hits - 1) {
      const char* at = begin + 64 * w + __builtin_ctzll(hits);
      if (at < next_line || !marker_at(at)) continue;
      const char* start = LineStart(begin, at);
      const char* end = FindLineEnd(at);
      if (*start == '+') visit(std::string_view(start, static_cast<std::size_t>(end - start)));
      next_line = end;
    }
  }

  // The last line that starts with "+", from the end backwards.
  const char* line_end = done;  // just after a line end
  while (line_end > begin) {
    const char* e = line_end - 1;  // the line end: LF, CR, or the LF of CR LF
    if (*e == '\n' && e > begin && e[-1] == '\r') --e;
    const char* start = LineStart(begin, e);
    if (start < e && *start == '+') {
      *last_begin = start;
      *last_end = e;
      return true;
    }
    line_end = start;
  }
  return false;
}
