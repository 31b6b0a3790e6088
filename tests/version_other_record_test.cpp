// The version string in an image whose record differs from this build's:
// its "FileVersion" text says 2.1.1.4, its fixed information 10.0.65535.0.
// Built without the build's record, so that this one is the image's.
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
    {"ProductVersion", "2.1.1.4"},
};
// The first pair matches the table name: 0x0407 and 0x04B0 written as eight hexadecimal digits
// give 040704B0.
constexpr TVersionTranslation kTranslations[] = {{0x0407, 0x04B0}, {0x0409, 0x04E4}};
// The values differ from the ones in the build's own record. The eight bytes of file_date are all
// different, so exchanged halves or bytes would change the number that is read back.
constexpr TVersionFixedInfo kFixed = {
    .file_version = ParseVersionText("10.0.65535.0"),
    .product_version = ParseVersionText("2.1.1.4"),
    .file_flags_mask = 0x3F,
    .file_flags = 0x2,
    .file_os = 0x40004,
    .file_type = 2,
    .file_subtype = 0,
    .file_date = 0x0102030405060708,
};
constexpr VersionRecordInputs kInputs = {
    .fixed = kFixed,
    .table_name = "040704B0",
    .strings = kStrings,
    .translations = kTranslations,
};
// The test never names this pointer again: its place in the resource table is what lets the lookup
// find the record.
VORNAK_IN_RESOURCE_TABLE const ResourceEntry* const kEntryInTable = &kTestRecordEntry<kInputs>;

TEST(OtherRecordTest, VersionStringFollowsTheFixedInformationNotTheFileVersionText) {
  RunState rs;
  FormVersionString(rs);
  EXPECT_EQ(rs.version_string, "10.0.65535.0");
}

TEST(OtherRecordTest, ReaderReadsEveryPartOfTheRecord) {
  TVersionInfo info;
  info.Load(0);
  const TVersionFixedInfo& fixed = info.FixedInfo();
  EXPECT_EQ(fixed.file_version, (TFileProductVersion{10, 0, 65535, 0}));
  EXPECT_EQ(fixed.product_version, (TFileProductVersion{2, 1, 1, 4}));
  EXPECT_EQ(fixed.file_flags, 0x2u);
  EXPECT_EQ(fixed.file_type, 2u);
  EXPECT_EQ(fixed.file_date, 0x0102030405060708u);
  // An assertion that stops the test, because the lines below index element 0.
  ASSERT_EQ(info.StringFileInfo().size(), 1u);
  EXPECT_EQ(info.StringFileInfo()[0].name(), "040704B0");
  EXPECT_EQ(info.StringFileInfo()[0].pairs(),
            (std::vector<TVersionStringTable::Pair>{{"FileVersion", "2.1.1.4"},
                                                    {"ProductVersion", "2.1.1.4"}}));
  // Both pairs must come back in stored order, although only the first has a string table.
  EXPECT_EQ(info.VarFileInfo(), (TVersionVarFileInfo{{0x0407, 0x04B0}, {0x0409, 0x04E4}}));
}

}  // namespace
