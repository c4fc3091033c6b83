#pragma once
// HOPNETTEST: inside a started network match, the six hopper commands pushed through the bus
// must leave the local hopper untouched and no hopper control may show; a picture of the
// blocked state and a result file end the run.

#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

inline constexpr uint64_t HOPNET_COLONY_TICKS = 90;
inline constexpr uint64_t HOPNET_SETTLE_TICKS = 15;
inline constexpr uint64_t HOPNET_BLOCKED_TICKS = 30;
inline constexpr double HOPNET_CAMERA_ALT_M = 300.0;
inline constexpr double HOPNET_CAMERA_TOLERANCE_M = 20.0;
// 20 km along the ground, in planet radii (20000 / 3389500, every digit kept).
inline constexpr double HOPNET_LAUNCH_ANGLE = 0.005900575306092344;
inline constexpr const char* HOPNET_PICTURE = "network_hopper_blocked.png";
inline constexpr const char* HOPNET_RESULT_FILE = "hopnet_result.txt";

// normalise(n + HOPNET_LAUNCH_ANGLE·t), t the east tangent of n's ground frame.
Vec3 hop_net_launch_target(const Vec3& n);
// The six hopper commands, in the order they are pushed, for the side and the kept colony.
std::vector<Command> hop_net_commands(uint8_t side, uint64_t pad_idx, const Vec3& hopper_normal);
std::string hop_net_colony_line(const FullColonyReport& r);
std::string hop_net_ok_line(const std::string& picture);

// One frame of the machine; the frame runs it only in a network match whose clock runs.
void hop_net_step(HopNetGate& g, GatePort& port, float dt);

}  // namespace vesk::demo_gates
