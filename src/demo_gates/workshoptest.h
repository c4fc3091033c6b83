#pragma once
// WORKSHOPTEST: the workshop of a prepared world checked end to end through the bus: built,
// a carrier unloading in its input port and one loading in its output port, an inspector walked
// to its side and looking at it in first person, a camera tour of the colony, then out through
// the menu. A failed check is noted and the run goes on to the menu, so every run ends with one
// result line.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "geo/sphere.h"
#include "world/ai_view.h"

namespace vesk::demo_gates {

// The newest side-0 unit within 20 m of ground of the point, with its distance.
using NewestUnitNear = std::optional<std::pair<uint32_t, double>> (*)(std::span<const AiVisibleUnit>, const DVec3&);

// What the run reads besides the bus: the first-person flag and what world start left it.
struct WorkshopView {
    bool first_person = false;
    std::optional<DVec3> site;  // the workshop
    std::optional<DVec3> east;  // the site's east axis
    std::span<const std::pair<BuildingKind, DVec3>> tour;
    NewestUnitNear newest_unit_near = nullptr;
};

// The inspector's spawn point and its target beside the input queue: 34 m and 16 m along
// −east, both 10 m along east × up.
struct InspectorPoints {
    DVec3 spawn;
    DVec3 target;
};
InspectorPoints inspector_points(const DVec3& site, const DVec3& east);

// The tour camera's height: 68 m over the larger buildings, 54 m over the others.
double tour_altitude(BuildingKind kind);

void workshoptest_step(WorkshopGate& g, GatePort& port, const WorkshopView& view);

}  // namespace vesk::demo_gates
