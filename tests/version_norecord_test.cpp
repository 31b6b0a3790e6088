// The version string in an image built without a version-information record.
#include <gtest/gtest.h>

#include "run_state.h"
#include "version.h"
#include "vinfo/resource.h"
#include "vinfo/vinfo.h"

namespace {

TEST(NoRecordTest, TheResourceTableIsEmpty) {
  // The search reports an absent entry by returning null. The exception in the next test is
  // therefore raised by the code that uses the lookup.
  EXPECT_EQ(FindResource(OwnModuleHandle(), kVersionResourceType, kVersionResourceId), nullptr);
}

TEST(NoRecordTest, FormVersionStringFailsAndLeavesTheStringEmpty) {
  RunState rs;
  try {
    FormVersionString(rs);
    ADD_FAILURE() << "no failure";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.kind(), "EResNotFound");
    EXPECT_EQ(e.description(), "No version information (resource type 16, id 1) in module 0");
  }
  // The failure comes before any text is stored, so the string still has its initial empty value.
  EXPECT_EQ(rs.version_string, "");
}

}  // namespace
