#pragma once
// The unit renderer's CPU step: cull the snapshot's units and build one 96-byte record each,
// near ones (full mesh, foot contacts) before far ones (reduced mesh). Runs without a GPU.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "geo/sphere.h"
#include "simulation/snapshot.h"
#include "structures/walkable.h"

namespace vesk::units {

inline constexpr uint32_t UNIT_CAPACITY = 14288;
inline constexpr double NEAR_SQ_M2 = 3025.0;      // 55 m
inline constexpr double ANIMATE_SQ_M2 = 90000.0;  // 300 m
inline constexpr double POSE_MIN_ALTITUDE_M = 1000.0;
inline constexpr float SCREEN_MARGIN = 1.25f;
inline constexpr float GAIT_RATE = 20.943952f;  // 2π / 0.3 s
inline constexpr double CONTACT_LIMIT_M = 2.0;
inline constexpr double FOOT_FORWARD = 0.34;
inline constexpr double FOOT_RIGHT = 0.36;
inline constexpr glm::vec3 TEAM_COLOURS[2] = {{0.2f, 0.85f, 0.95f}, {1.0f, 0.45f, 0.3f}};

// Locations 3, 4, 5, 6, 8, 9 of the unit shader.
struct UnitInstance {
    glm::vec4 pos_scale;   // base relative to the eye; w the renderer's scale
    glm::vec4 up_in;       // unit direction; w gait phase
    glm::vec4 fwd_in;      // heading; w motion (walk amount, −1 building, 0 far)
    glm::vec4 team;        // side colour; w highlight (1 selected, 2 attack target)
    glm::vec4 contact_in;  // ground under FL, RR, FR, RL relative to the centre, m
    glm::vec4 cargo_in;    // x cargo code
};
static_assert(sizeof(UnitInstance) == 96);

struct UnitUnif {
    glm::mat4 view_proj;
    glm::vec4 sun_dir;
    glm::vec4 params;  // x shader time, y gait rate
};
static_assert(sizeof(UnitUnif) == 96);

// The full mesh's height (rigid parts, y) measured once; the scale that makes it a tessarin.
float measured_unit_scale();

// VESK_TESSCARGO as a cargo override: a whole decimal 0..255, "+" allowed.
std::optional<uint8_t> cargo_override(std::optional<std::string> text);

// Ground height under a direction: terrain, raised to the highest ramp deck there.
double ground_under(const Terrain& terrain, std::span<const structures::WalkableSurface> surfaces, const DVec3& dir);

// The four foot contacts around a unit at n facing `heading`, each clamped to ±2 m, and the
// centre's ground.
struct FootContacts {
    glm::vec4 contact{0.0f};
    double centre = 0.0;
};
FootContacts foot_contacts(const Terrain& terrain, std::span<const structures::WalkableSurface> surfaces,
                           const DVec3& n, const DVec3& heading, float scale);

struct UnitFrameInput {
    const WorldSnapshot* snapshot = nullptr;
    const Camera* camera = nullptr;
    float aspect = 1.0f;
    std::span<const DVec3> directions;
    std::span<const DVec3> headings;
    bool first_person = false;
    std::optional<uint32_t> avatar;
    std::span<const structures::WalkableSurface> surfaces;
};

struct UnitBatch {
    std::vector<UnitInstance> near;
    std::vector<UnitInstance> far;
    uint32_t capacity = UNIT_CAPACITY;
    float scale = 1.0f;
    std::optional<uint8_t> cargo;

    void rebuild(const UnitFrameInput& in);
    uint32_t total() const { return static_cast<uint32_t>(near.size() + far.size()); }
};

// The eye and the horizon altitude the cull uses.
struct UnitHorizon {
    DVec3 eye{0.0};
    double altitude = 0.0;
    double cull_cos = 0.0;
};
UnitHorizon unit_horizon(const Camera& camera);

// VESK_CARGODBG and VESK_SCALECMP lines.
std::string cargo_debug_line(const WorldSnapshot& s, const UnitBatch& batch);
std::string scale_compare_line(const WorldSnapshot& s, const Camera& camera, const UnitBatch& batch);

}  // namespace vesk::units
