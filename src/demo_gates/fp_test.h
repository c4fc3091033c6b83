#pragma once
// The first-person gate: Play, select unit #0, the eye button in, a drive forward, a shot,
// the eye button out, a picture at each stage. One step per frame, through the port only.

#include <cstdint>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

// Where the application's first-person view stands this frame: no avatar, a flight in or out
// of the unit's head, or the camera in the head driving the avatar.
enum class AvatarView : uint8_t { None, Between, Driving };

inline constexpr double FPTEST_MIN_DRIVE_M = 5.0;

// One frame of the gate; it runs its own clock first. After the OK line the gate is off and
// asks for the ordinary close through `quit`.
void fp_test_step(FpTestGate& g, GatePort& port, float dt, AvatarView avatar);

}  // namespace vesk::demo_gates
