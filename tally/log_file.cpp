#include "log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "failure.h"

LogFile::LogFile() : block_(new char[kBlockSize]) {}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LogFile::Open(std::string name) {
  if (fd_ >= 0) Close();
  name_ = std::move(name);
  at_eof_ = false;
  pos_ = end_ = block_.get();
  next_lf_ = next_cr_ = nullptr;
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
  next_lf_ = next_cr_ = nullptr;  // not searched yet
  if (lf_pending_) {
    lf_pending_ = false;
    if (*pos_ == '\n') ++pos_;  // the LF of a CR LF split between blocks
  }
  return true;
}

// Each search result is kept until the position passes it, so every byte of
// a block is searched at most once for LF and once for CR, however the line
// ends are mixed.
const char* LogFile::FindLineEnd(const char* p) {
  std::size_t left = static_cast<std::size_t>(end_ - p);
  if (next_lf_ == nullptr || next_lf_ < p) {
    next_lf_ = static_cast<const char*>(std::memchr(p, '\n', left));
    if (next_lf_ == nullptr) next_lf_ = end_;
  }
  if (next_cr_ == nullptr || next_cr_ < p) {
    next_cr_ = static_cast<const char*>(std::memchr(p, '\r', left));
    if (next_cr_ == nullptr) next_cr_ = end_;
  }
  return next_lf_ < next_cr_ ? next_lf_ : next_cr_;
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
