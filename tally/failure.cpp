#include "failure.h"

#include <execinfo.h>

#include <cerrno>
#include <cstdio>
#include <utility>

Trace Trace::Capture(int skip) {
  Trace t;
  void* frames[kMaxFrames + 8];
  // Frame 0 is Capture itself; frame 1 its caller, whose caller raised.
  int first = 2 + skip;
  int n = backtrace(frames, kMaxFrames + 8);
  for (int i = first; i < n && t.size_ < kMaxFrames; ++i) t.frames_[t.size_++] = frames[i];
  return t;
}

Failure::Failure(std::string kind, std::string description)
    : kind_(std::move(kind)), description_(std::move(description)), trace_(Trace::Capture()) {}

EInOutError::EInOutError(uint16_t code) : Failure("EInOutError", Describe(code)), code_(code) {}

EInOutError EInOutError::FromErrno(int err) { return EInOutError(CodeForErrno(err)); }

uint16_t EInOutError::CodeForErrno(int err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENAMETOOLONG:
      return 3;
    case ENFILE:
    case EMFILE:
      return 4;
    case EACCES:
    case EBUSY:
    case EEXIST:
    case ENOTDIR:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
      return 5;
    case EBADF:
      return 6;
    case EINTR:
    case EIO:
    case EAGAIN:
    case ENOSPC:
    case EPIPE:
      return 101;
    default:
      // Every other number passes through unchanged. EPERM, ENOMEM, EFAULT
      // and EINVAL have no code of their own and pass through as well, so
      // that they read as "Unknown Run-Time error : 001" and so on.
      return static_cast<uint16_t>(err);
  }
}

std::string EInOutError::Describe(uint16_t code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "Access denied";
    case 6:
      return "Invalid file handle";
    case 15:
      return "Invalid drive specified";
    case 100:
      return "Read past end of file";
    case 101:
      return "Disk Full";
    case 102:
      return "File not assigned";
    case 103:
      return "File not open";
    case 104:
      return "File not open for input";
    case 105:
      return "File not open for output";
    case 106:
      return "Invalid input";
    default: {
      char text[40];
      std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", code);
      return text;
    }
  }
}
