// The two texts that name the build in the report's title line.
#ifndef TALLY_VERSION_H_
#define TALLY_VERSION_H_

#include <cstdint>
#include <string>

#include "vinfo/resource.h"
#include "vinfo/vinfo.h"

struct RunState;

// Sets the platform label to "Linux/64".
void FormPlatformLabel(RunState& rs);

// Sets the version string from the file version of the version-information
// record in the program's own image. Throws a Failure when the record is
// missing or damaged.
void FormVersionString(RunState& rs);

// "%d.%d.%d.%d" of major, minor, release and build.
std::string VersionToString(TFileProductVersion version);

// `handle` as the version reader's handle type. Throws a Failure of kind
// "ERangeError" when it exceeds 2147483647.
int32_t NarrowModuleHandle(ModuleHandle handle);

#endif  // TALLY_VERSION_H_
