// Placeholder until the version reader lands.
#pragma once
#include <cstdint>
struct TFileProductVersion { uint16_t major, minor, release, build; };
