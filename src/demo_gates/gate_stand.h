#pragma once
// The warehouse-ramp stand: what world start remembers of the steep warehouse site for it.

#include <functional>
#include <optional>
#include <vector>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/state_probes.h"

namespace vesk::demo_gates {

// Downhill direction at a site from the ground 18 m east, west, north and south of it: the
// negated gradient, or east on level ground.
Vec3 downhill_at(const Vec3& site, const std::function<double(const Vec3&)>& height_at);

// Fills the record's site, frame and the observer's two points 41 m and 15 m downhill of the
// site; the model's point is left as it was.
void remember_gate_stand_site(GateStand& g, const Vec3& site, const Vec3& east,
                              const std::function<double(const Vec3&)>& height_at);

// One unit of the newest snapshot, by id.
struct StandUnit {
    uint8_t faction = 0;
    uint8_t state = 0;  // 1 walking, 3 dead or aboard
    Vec3 normal{0.0, 0.0, 1.0};
};

// One ramp deck near the camera focus, as the ramp points are measured on it.
struct RampSurface {
    Vec3 building_normal{0.0, 0.0, 1.0};
    Vec3 forward{1.0, 0.0, 0.0};
    Vec3 right{0.0, 1.0, 0.0};
    double ramp_x = 0.0;
    double ramp_z = 0.0;
    double scale_h = 1.0;
};

// The warehouse's gates at the site, one bit per gate.
struct GateMasks {
    uint8_t open = 0;
    uint8_t occupied = 0;      // a unit stands in the gate's zone
    uint8_t closed_under = 0;  // a living own unit stands in a gate that is shut
};

// What the stand sees this frame besides the bus answers; gathered by the application.
struct StandView {
    bool terrain = false;
    std::vector<StandUnit> units;
    std::vector<RampSurface> ramps;
    std::function<double(const Vec3&)> ground_at;
    std::function<std::optional<double>(const Vec3&)> deck_at;
    bool first_person = false;
    std::optional<GateMasks> gates;
    std::optional<uint64_t> tick;  // the world's tick of the snapshot the rest comes from
};

// The ramp leading most directly down the slope among the surfaces of the building at the
// site (within 2 m); later ones win ties.
std::optional<RampSurface> pick_ramp_surface(const std::vector<RampSurface>& ramps, const Vec3& site, const Vec3& downhill);
// The model's point and the observer's spawn and target points on the chosen ramp's axis.
void set_ramp_points(GateStand& g, const RampSurface& ramp);

// "GATEWATCH кадр …" for one analysed picture: the problem form when a gate is shut over a unit
// or open with nobody in it.
std::string gate_watch_frame_line(uint32_t series, uint32_t frame, const GateMasks& m, uint32_t carrier, double d_m);
bool gate_watch_problem(const GateMasks& m);

// One frame of the stand (or of its watch); `dt` is the frame's capped time step, already
// counted in the record's clock.
void gate_stand_step(GateStand& g, GatePort& port, const StandView& view);

}  // namespace vesk::demo_gates
