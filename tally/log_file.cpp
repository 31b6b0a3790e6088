#include "log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "byte_scan.h"
#include "failure.h"

LogFile::LogFile() : block_(new char[kBlockSize + kPadding]()) {}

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

  int fd;
  do {
    fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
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
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) throw EInOutError::FromErrno(errno);
}

bool LogFile::Fill() {
  if (at_eof_) return false;
  ssize_t n;
  do {
    n = ::read(fd_, block_.get(), kBlockSize);
  } while (n < 0 && errno == EINTR);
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
  for (;;) {
    if (pos_ == end_ && !Fill()) return false;
    if (pos_ == end_) continue;  // the block held only the LF of a split CR LF
    const char* start = pos_;
    const bool plus = *start == '+';
    const char* e = FindLineEnd(start);
    if (e != end_) {
      PassLineEnd(e);
      if (!plus) continue;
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
    if (!plus) continue;  // at the end of the file this returns false above
    line = long_line_;
    return true;
  }
}
