/*
 * Fills the run state's two build texts: the platform label from constants, the version string
 * from the record found through the image's own handle.
 */
#include "version.h"

#include <cstdio>

#include "failure.h"
#include "run_state.h"
#include "vinfo/resource.h"

void FormPlatformLabel(RunState& rs) {
  const std::string system = "Linux";
  const std::string build = "/64";
  rs.platform_label = system + build;
}

int32_t NarrowModuleHandle(ModuleHandle handle) {
  // The handle is unsigned, so only the upper bound needs a test; unchecked, 2147483648 would turn
  // into a negative number in the cast.
  if (handle > 2147483647) throw Failure("ERangeError", "Range check error");
  return static_cast<int32_t>(handle);
}

void FormVersionString(RunState& rs) {
  TVersionInfo info;
  info.Load(NarrowModuleHandle(OwnModuleHandle()));
  // Assigned only once loading has succeeded, so a throw leaves the earlier string in place.
  rs.version_string = VersionToString(info.FixedInfo().file_version);
}

std::string VersionToString(TFileProductVersion version) {
  char text[24];  // four numbers of up to five digits, three dots, the zero
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int32_t>(version.major),
                static_cast<int32_t>(version.minor), static_cast<int32_t>(version.release),
                static_cast<int32_t>(version.build));
  return text;
}
