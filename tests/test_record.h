// A version-information record built at compile time for a test image, and
// its directory entry: type 16, id 1, language 0. A test that links without
// the build's record makes its own the image's record with
//
//   constexpr VersionRecordInputs kInputs = {...};
//   VORNAK_IN_RESOURCE_TABLE const ResourceEntry* const kEntryInTable =
//       &kTestRecordEntry<kInputs>;
#ifndef TESTS_TEST_RECORD_H_
#define TESTS_TEST_RECORD_H_

#include "vinfo/record_builder.h"
#include "vinfo/resource.h"
#include "vinfo/vinfo.h"

template <const VersionRecordInputs& kInputs>
inline constexpr auto kTestRecord = BuildVersionRecord<VersionRecordSize(kInputs)>(kInputs);

template <const VersionRecordInputs& kInputs>
inline constexpr ResourceEntry kTestRecordEntry = {kVersionResourceType, kVersionResourceId, 0,
                                                   kTestRecord<kInputs>.size(),
                                                   kTestRecord<kInputs>.data()};

#endif  // TESTS_TEST_RECORD_H_
