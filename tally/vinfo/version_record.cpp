// The version-information record of this build and its entry in the
// program's resource table: type 16, id 1, language 0.
//
// The file and product versions come from the build (the project's version
// and PRODUCT_VERSION), as texts; the fixed information's numbers and the
// "FileVersion" and "ProductVersion" strings are both made from them.
#include "vinfo/record_builder.h"
#include "vinfo/resource.h"
#include "vinfo/vinfo.h"

#ifndef VERSION_RECORD_FILE_VERSION
#error "VERSION_RECORD_FILE_VERSION must be defined by the build"
#endif
#ifndef VERSION_RECORD_PRODUCT_VERSION
#error "VERSION_RECORD_PRODUCT_VERSION must be defined by the build"
#endif

namespace {

constexpr VersionRecordString kStrings[] = {
    {"ProductVersion", VERSION_RECORD_PRODUCT_VERSION},
    {"Comments", ""},
    {"CompanyName", ""},
    {"FileDescription", ""},
    {"FileVersion", VERSION_RECORD_FILE_VERSION},
    {"InternalName", ""},
    {"LegalCopyright", ""},
    {"LegalTrademarks", ""},
    {"OriginalFilename", ""},
    {"ProductName", ""},
};

// U.S. English, Windows Latin-1.
constexpr TVersionTranslation kTranslations[] = {{0x0409, 0x04E4}};

constexpr TVersionFixedInfo kFixed = {
    .file_version = ParseVersionText(VERSION_RECORD_FILE_VERSION),
    .product_version = ParseVersionText(VERSION_RECORD_PRODUCT_VERSION),
    .file_flags_mask = 0x3F,  // every flag the format defines
    .file_flags = 0,
    .file_os = 0x40004,  // 32-bit Windows on NT: the format has no value for Linux
    .file_type = 1,      // an application
    .file_subtype = 0,
    .file_date = 0,
};

constexpr VersionRecordInputs kInputs = {
    .fixed = kFixed,
    .table_name = "040904E4",
    .strings = kStrings,
    .translations = kTranslations,
};

constexpr auto kRecord = BuildVersionRecord<VersionRecordSize(kInputs)>(kInputs);

const ResourceEntry kRecordEntry = {kVersionResourceType, kVersionResourceId, 0, kRecord.size(),
                                    kRecord.data()};
VORNAK_IN_RESOURCE_TABLE const ResourceEntry* const kRecordInTable = &kRecordEntry;

}  // namespace
