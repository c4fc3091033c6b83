#pragma once
// Screen-space picking: what lies under a pointer, and the selection or order a click means.
// World points are projected with the camera and compared with the pointer in NDC.

#include <cstdint>
#include <optional>
#include <span>

#include "command/command.h"
#include "geo/sphere.h"
#include "camera/camera.h"
#include "picking/pointer_event.h"
#include "world/records.h"
#include "world/units.h"
#include "terrain/terrain.h"

namespace vesk {

struct PickBuilding {
    DVec3 normal{0.0, 1.0, 0.0};
    uint8_t faction = 0;
    BuildingKind kind = BuildingKind::MainBase;
    float hp = 0.0f;
};

// The part of the newest world snapshot that picking reads: the unit columns by unit index
// (dead units included), the building list in world order, the selection count and the ground.
struct PickWorld {
    std::span<const DVec3> unit_normal;
    std::span<const uint8_t> unit_faction;
    std::span<const uint8_t> unit_life;
    std::span<const PickBuilding> buildings;
    uint64_t selected_count = 0;
    const Terrain& terrain;
};

namespace picking {

inline constexpr float UNIT_PICK_RADIUS = 0.05f;
inline constexpr float ENEMY_PICK_RADIUS = 0.025f;
inline constexpr float MIN_BUILDING_PICK_RADIUS = 0.03f;

std::optional<uint32_t> pick_unit(const PickWorld& world, const Camera& camera, float x, float y, float aspect,
                                  bool own_only, uint8_t side);
// Index in the building list; buildings of excluded_side and wrecks (hp <= 0) are skipped.
std::optional<uint64_t> pick_building(const PickWorld& world, const Camera& camera, float x, float y, float aspect,
                                      uint8_t excluded_side);
// Attack, AttackBuilding or Move.
std::optional<Command> order_at(const PickWorld& world, const Camera& camera, float x, float y, float aspect,
                                uint8_t side);
// Select, ClearSelection, Attack, AttackBuilding or Move.
std::optional<Command> pick(const PickWorld& world, const Camera& camera, const PointerEvent& event, float aspect,
                            uint8_t side, bool spectator);

}  // namespace picking
}  // namespace vesk
