#pragma once
// Small hand-built views for the commander tests.

#include <optional>

#include "ai_commander/ai_commander.h"
#include "world/ai_view.h"

namespace vesk::ai_test {

inline const DVec3 HOME = normalize(DVec3(0.3, 0.2, 0.9));

// The point east_m east and north_m north of centre.
inline DVec3 at(double east_m, double north_m, const DVec3& centre = HOME) {
    const TangentBasis b = tangent_basis(centre);
    return offset_on_sphere(centre, b.east, b.north, east_m / R, north_m / R);
}

inline AiVisibleUnit unit(uint32_t id, uint8_t faction, const DVec3& p, UnitActivity role = UnitActivity::Free,
                          float health = 100.0f) {
    return AiVisibleUnit{id, faction, p, DVec3(0, 0, 1), 0, health, role};
}

inline AiVisibleBuilding building(uint64_t index, BuildingKind kind, uint8_t faction, const DVec3& p,
                                  BuildingState state = BuildingState::operational(), float health = 100.0f,
                                  float max_health = 100.0f) {
    AiVisibleBuilding b;
    b.index = index;
    b.kind = kind;
    b.faction = faction;
    b.normal = p;
    b.state = state;
    b.health = health;
    b.max_health = max_health;
    b.powered = true;
    b.enabled = true;
    return b;
}

inline AiVisibleDeposit deposit(std::pair<int32_t, int32_t> cell, const DVec3& p, DepositKind kind,
                                float amount = 500.0f, bool buildable = true) {
    return AiVisibleDeposit{cell, p, 10.0, kind, amount, 1000.0f, buildable};
}

// A view at tick t for side `faction`, camera over `focus` with the given radius, settled
// since `settled` (none: moving), heading where it looks at `altitude`.
inline AiWorldView view_at(uint64_t t, const DVec3& focus = HOME, double radius_m = 500.0,
                           std::optional<uint64_t> settled = std::nullopt, double altitude_m = 1300.0,
                           uint8_t faction = 0) {
    AiWorldView v;
    v.tick = t;
    v.faction = faction;
    v.camera = AiCameraView{focus, focus, altitude_m, altitude_m, radius_m, settled};
    v.resources = Resources{0.0f, 0.0f, 0.0f, 0.0f};
    return v;
}

inline AiCommander commander(uint64_t seed = 11) { return AiCommander::create(seed, HOME, false); }

inline AiColony colony(const DVec3& site, uint64_t founded = 0) {
    AiColony c;
    c.site = site;
    c.deposit = site;
    c.founded_tick = founded;
    return c;
}

}  // namespace vesk::ai_test
