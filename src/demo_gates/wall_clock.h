#pragma once
// The gates' wall clock. Gates wait in frame time and ticks; the wall clock only dates what a
// gate prints (BUSTEST's seconds since a step began), read through the port so tests set it.

#include "core/clock.h"

namespace vesk::demo_gates {

using WallClock = std::chrono::steady_clock;

}  // namespace vesk::demo_gates
