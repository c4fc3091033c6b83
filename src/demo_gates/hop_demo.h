#pragma once
// The hopper demo: water for the colony, a flight from the home pad to the far pad and back,
// then the refuelling on the home pad proven by fuel up and water down. It never ends the run;
// a status line and a camera that follows the long flights keep going after its verdict.

#include <cstdint>
#include <optional>

#include "demo_gates/gate_port.h"
#include "demo_gates/state_probes.h"

namespace vesk::demo_gates {

// Armed by world start, which builds the demo's pads and sets the launch delay.
struct HopDemo {
    std::optional<float> delay_s;  // the demo runs only while set
    std::optional<Vec3> home;
    std::optional<Vec3> far;
    uint8_t stage = 0;  // 7: finished
    float fuel_before = 0.0f;
    float water_before = 0.0f;
    bool follow = false;
    // The last multiples of 60 and 30 ticks of the snapshot given a status line and a follow step.
    std::optional<uint64_t> status_mark;
    std::optional<uint64_t> follow_mark;
};

// The first side-0 hopper of the frame's snapshot.
struct DemoHopper {
    Vec3 normal{};
    double alt_m = 0.0;
    Vec3 target{};  // where its flight goes
    float fuel_kg = 0.0f;
    float refuel_kg_s = 0.0f;
    uint8_t state = 0;  // 0 Parked, 1 AutoFlight
};

// What the demo reads of the frame's snapshot.
struct HopDemoView {
    uint64_t tick = 0;
    float elapsed_s = 0.0f;  // since the application started
    std::optional<DemoHopper> hopper;
    float water = 0.0f;                // the player's
    std::optional<uint64_t> home_pad;  // the side-0 pad standing at home
};

inline constexpr double DEMO_PAD_REACH_M = 30.0;
inline constexpr uint64_t DEMO_STATUS_EVERY_TICKS = 60;
inline constexpr uint64_t DEMO_FOLLOW_EVERY_TICKS = 30;

// The follow camera's height over a flight spanning the angle: 1.1 times the arc, 2..20 km.
double follow_altitude_m(double theta);
// The point halfway along the great circle from a to b; none when they (nearly) coincide.
std::optional<Vec3> great_circle_midpoint(const Vec3& a, const Vec3& b);

// One frame; nothing without a side-0 hopper or before world start armed the demo.
void hop_demo_step(HopDemo& d, GatePort& port, const HopDemoView& view);

}  // namespace vesk::demo_gates
