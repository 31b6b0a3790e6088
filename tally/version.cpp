// Placeholder until the version reader lands.
#include "version.h"
#include "run_state.h"
void FormPlatformLabel(RunState& rs) { rs.platform_label = "Linux/64"; }
std::string VersionToString(TFileProductVersion v) { return std::to_string(v.major)+"."+std::to_string(v.minor)+"."+std::to_string(v.release)+"."+std::to_string(v.build); }
void FormVersionString(RunState& rs) { rs.version_string = VersionToString({2,1,1,4}); }
