// Input/output failures: the result code that each system error number gets,
// and the description that each result code selects.
#include "failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

struct ErrnoCase {
  const char* name;  // the errno's symbol, or a bare number
  int err;
  uint16_t code;
  const char* description;
};

std::ostream& operator<<(std::ostream& os, const ErrnoCase& c) { return os << c.name; }

const ErrnoCase kErrnoCases[] = {
    // Numbers with a code of their own.
    {"ENOENT", ENOENT, 2, "File not found"},
    {"ENAMETOOLONG", ENAMETOOLONG, 3, "Invalid filename"},
    {"ENFILE", ENFILE, 4, "Too many open files"},
    {"EMFILE", EMFILE, 4, "Too many open files"},
    {"EACCES", EACCES, 5, "Access denied"},
    {"EBUSY", EBUSY, 5, "Access denied"},
    {"EEXIST", EEXIST, 5, "Access denied"},
    {"ENOTDIR", ENOTDIR, 5, "Access denied"},
    {"EISDIR", EISDIR, 5, "Access denied"},
    {"EROFS", EROFS, 5, "Access denied"},
    {"ENOTEMPTY", ENOTEMPTY, 5, "Access denied"},
    {"EBADF", EBADF, 6, "Invalid file handle"},
    {"EINTR", EINTR, 101, "Disk Full"},
    {"EIO", EIO, 101, "Disk Full"},
    {"EAGAIN", EAGAIN, 101, "Disk Full"},
    {"ENOSPC", ENOSPC, 101, "Disk Full"},
    {"EPIPE", EPIPE, 101, "Disk Full"},
    // These four pass their number through like any other.
    {"EPERM", EPERM, 1, "Unknown Run-Time error : 001"},
    {"ENOMEM", ENOMEM, 12, "Unknown Run-Time error : 012"},
    {"EFAULT", EFAULT, 14, "Unknown Run-Time error : 014"},
    {"EINVAL", EINVAL, 22, "Unknown Run-Time error : 022"},
    // Every other number passes through and takes the description of the
    // equal code, which reaches the codes that no errno maps to.
    {"ESRCH", ESRCH, 3, "Invalid filename"},
    {"ENXIO", ENXIO, 6, "Invalid file handle"},
    {"E2BIG", E2BIG, 7, "Unknown Run-Time error : 007"},
    {"ENOTBLK", ENOTBLK, 15, "Invalid drive specified"},
    {"ELOOP", ELOOP, 40, "Unknown Run-Time error : 040"},
    {"ENETDOWN", ENETDOWN, 100, "Read past end of file"},
    {"ENETUNREACH", ENETUNREACH, 101, "Disk Full"},
    {"ENETRESET", ENETRESET, 102, "File not assigned"},
    {"ECONNABORTED", ECONNABORTED, 103, "File not open"},
    {"ECONNRESET", ECONNRESET, 104, "File not open for input"},
    {"ENOBUFS", ENOBUFS, 105, "File not open for output"},
    {"EISCONN", EISCONN, 106, "Invalid input"},
    {"ENOTCONN", ENOTCONN, 107, "Unknown Run-Time error : 107"},
    {"EDQUOT", EDQUOT, 122, "Unknown Run-Time error : 122"},
    {"Number1000", 1000, 1000, "Unknown Run-Time error : 1000"},
};

class ErrnoTest : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoTest, CodeAndDescription) {
  const ErrnoCase& c = GetParam();
  EXPECT_EQ(EInOutError::CodeForErrno(c.err), c.code);
  EXPECT_EQ(EInOutError::Describe(c.code), c.description);

  EInOutError e = EInOutError::FromErrno(c.err);
  EXPECT_EQ(e.kind(), "EInOutError");
  EXPECT_EQ(e.code(), c.code);
  EXPECT_EQ(e.description(), c.description);
}

INSTANTIATE_TEST_SUITE_P(All, ErrnoTest, testing::ValuesIn(kErrnoCases),
                         [](const testing::TestParamInfo<ErrnoCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(EInOutErrorTest, CodeZeroIsUnknown) {
  EXPECT_EQ(EInOutError::Describe(0), "Unknown Run-Time error : 000");
}

}  // namespace
