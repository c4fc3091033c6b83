#pragma once
// Build mode's state in the application: the ghost that follows the pointer and the status
// line under it. AppState::begin_build, update_ghost, confirm_build and end_build_mode
// (build_mode.cpp) run it.

#include <string_view>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {

// The ghost the structure renderer draws: a record of the kind at the pointer whose state value
// is 0 (neither a site nor a building), and the verdict of its last placement check.
struct BuildGhost {
    Building building;
    bool valid = false;

    static BuildGhost at(BuildingKind kind, const DVec3& point, bool valid);
    // Present, state value 0 and valid: a confirmation may place it.
    bool placeable() const { return static_cast<uint32_t>(building.state.tag) == 0 && valid; }
};

// The build-mode status line: the last verdict or hint, and whether it was positive.
struct BuildStatus {
    std::string_view text;
    bool ok = false;
    bool operator==(const BuildStatus&) const = default;
};

}  // namespace vesk
