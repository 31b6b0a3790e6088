// System calls as the program makes them on files.
#ifndef TALLY_SYSTEM_CALL_H_
#define TALLY_SYSTEM_CALL_H_

#include <unistd.h>

#include <cerrno>

#include "failure.h"

// Makes `call` again while it fails with EINTR and returns its last result.
template <typename Call>
auto RetryInterrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Closes `fd`. Throws EInOutError when the system reports a failure; a close
// interrupted by a signal has released the descriptor all the same, and is
// not one.
inline void CloseFile(int fd) {
  if (::close(fd) != 0 && errno != EINTR) throw EInOutError::FromErrno(errno);
}

#endif  // TALLY_SYSTEM_CALL_H_
