// The version string in an image whose record is damaged: its string table
// holds a key twice. Built without the build's record, so that this one is
// the image's.
#include <gtest/gtest.h>

#include "run_state.h"
#include "test_record.h"
#include "version.h"
#include "vinfo/record_builder.h"
#include "vinfo/resource.h"
#include "vinfo/vinfo.h"

namespace {

constexpr VersionRecordString kStrings[] = {
    {"FileVersion", "2.1.1.4"},
    {"FileVersion", "2.1.1.5"},
};
constexpr TVersionTranslation kTranslations[] = {{0x0409, 0x04E4}};
constexpr VersionRecordInputs kInputs = {
    .fixed = {.file_version = ParseVersionText("2.1.1.4"),
              .product_version = ParseVersionText("1.0.0.1")},
    .table_name = "040904E4",
    .strings = kStrings,
    .translations = kTranslations,
};
VORNAK_IN_RESOURCE_TABLE const ResourceEntry* const kEntryInTable = &kTestRecordEntry<kInputs>;

const char kDuplicate[] =
    "Duplicate key \"FileVersion\" in string table \"040904E4\" at offset 200";

TEST(DamagedRecordTest, FormVersionStringFailsAndLeavesTheStringEmpty) {
  RunState rs;
  try {
    FormVersionString(rs);
    ADD_FAILURE() << "no failure";
  } catch (const EVersionInfoError& e) {
    EXPECT_EQ(e.kind(), "EVersionInfoError");
    EXPECT_EQ(e.description(), kDuplicate);
  }
  EXPECT_EQ(rs.version_string, "");
}

// The failed Load has detached its stream: a later request parses the
// reader's own empty buffer, not the record nor the stream that is gone (the
// sanitizer build catches a read of that).
TEST(DamagedRecordTest, AFailedLoadDetachesItsStream) {
  TVersionInfo info;
  try {
    info.Load(0);
    ADD_FAILURE() << "no failure";
  } catch (const EVersionInfoError& e) {
    EXPECT_EQ(e.description(), kDuplicate);
  }
  try {
    info.FixedInfo();
    ADD_FAILURE() << "no failure";
  } catch (const EVersionInfoError& e) {
    EXPECT_EQ(e.description(), "Read past end of version information: block header at offset 0");
  }
}

}  // namespace
