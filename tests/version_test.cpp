// The version string and the platform label, in an image that carries the
// record of this build.
#include "version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "run_state.h"

namespace {

TEST(VersionToStringTest, WritesFourUnsignedUnpaddedNumbers) {
  struct Case {
    TFileProductVersion version;
    const char* text;
  };
  // The numbers 32768, 40000 and 65535 have the top bit of a 16-bit word set: read as signed,
  // 40000 would print as -25536. The single digits show that no zeros are put in front.
  const Case cases[] = {
      {{2, 1, 1, 4}, "2.1.1.4"},       {{10, 0, 65535, 0}, "10.0.65535.0"},
      {{0, 0, 0, 0}, "0.0.0.0"},       {{65535, 65535, 65535, 65535}, "65535.65535.65535.65535"},
      {{1, 20, 300, 7}, "1.20.300.7"}, {{32768, 40000, 9, 10}, "32768.40000.9.10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VersionToString(c.version), c.text);
  }
}

TEST(FormPlatformLabelTest, IsLinuxSlash64) {
  RunState rs;
  FormPlatformLabel(rs);
  EXPECT_EQ(rs.platform_label, "Linux/64");
  // Each of the two functions fills its own field only; the other must stay empty here and in the
  // next test.
  EXPECT_EQ(rs.version_string, "");
}

TEST(FormVersionStringTest, IsTheFileVersionOfTheImagesRecord) {
  RunState rs;
  FormVersionString(rs);
  EXPECT_EQ(rs.version_string, "2.1.1.4");  // not the product version, 1.0.0.1
  EXPECT_EQ(rs.platform_label, "");
}

TEST(NarrowModuleHandleTest, PassesZeroToInt32MaxAndFailsAbove) {
  EXPECT_EQ(NarrowModuleHandle(0), 0);
  EXPECT_EQ(NarrowModuleHandle(2147483647), 2147483647);
  // 2147483648 is the first value above the int32_t range. UINTPTR_MAX has all bits set, so a
  // plain cast would turn it into -1 instead of failing.
  for (ModuleHandle handle : {ModuleHandle{2147483648u}, ModuleHandle{UINTPTR_MAX}}) {
    SCOPED_TRACE(handle);
    try {
      NarrowModuleHandle(handle);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
      EXPECT_EQ(e.kind(), "ERangeError");
      EXPECT_EQ(e.description(), "Range check error");
    }
  }
}

}  // namespace
