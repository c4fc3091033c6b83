#pragma once
// Footprints of the walking units near the camera: two prints (a diagonal pair of feet) every
// half gait cycle, kept in a ring of 49,152 that overwrites its oldest slot. Prints are never
// touched after they are stored; the shader fades them by age.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "geo/sphere.h"
#include "simulation/snapshot.h"
#include "terrain/terrain.h"

namespace vesk::tracks {

inline constexpr size_t RING_SIZE = 49'152;
inline constexpr float PRINT_LIFE_S = 6'000.0f;
inline constexpr float GAIT_RATE = 20.943953f;  // 2π / 0.3 s
inline constexpr float MIN_WALK = 0.5f;
// Cosines of 320 m (units that step) and 420 m (prints that are drawn) around the focus.
inline constexpr double STEP_RANGE_COS = 0.999999995543451;
inline constexpr double DRAW_RANGE_COS = 0.999999992322898;

struct TrackPrint {
    DVec3 dir{0.0, 1.0, 0.0};
    double ground = 0.0;
    glm::vec3 axis{0.0f};
    float born = 0.0f;
};

// Centre (camera-relative) and birth time; heading; sphere normal.
struct TrackInstance {
    glm::vec4 pos{0.0f};
    glm::vec4 axis{0.0f};
    glm::vec4 up{0.0f};
};
static_assert(sizeof(TrackInstance) == 48);

// The foot offsets (right, forward) in metres before the unit's scale; feet 2p and 2p + 1 step together.
inline constexpr float FOOT_OFFSETS[4][2] = {{-0.36f, 0.34f}, {0.36f, -0.34f}, {0.36f, 0.34f}, {-0.36f, -0.34f}};

struct TrackRing {
    std::vector<TrackPrint> prints;
    std::vector<float> phases;  // each unit's gait phase on the previous frame
    size_t cursor = 0;

    // Puts down the prints of the units that crossed a half cycle since the last frame.
    void step(const WorldSnapshot& snap, std::span<const DVec3> positions, std::span<const DVec3> facings,
              const Terrain& terrain, const DVec3& focus, float scale, float time);
    // The prints younger than their life and within 420 m of the focus, in ring order.
    void instances(std::vector<TrackInstance>& out, const DVec3& eye, const DVec3& focus, float time) const;
    void store(const TrackPrint& p);
};

// VESK_NOTRACKS equal to "1" turns tracks off.
bool tracks_disabled();
// The VESK_TRACKSDBG line, or empty when it is not due (switch "1", even whole second).
std::string tracks_debug_line(size_t prints, uint32_t drawn, float time);

}  // namespace vesk::tracks
