#pragma once
// Small stateless helpers shared by the frame, its scripted self-test drivers, the building
// renderer and the bus queries: geologic unit names, path text, and searches and filters over
// the lists of a world snapshot. Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "geo/sphere.h"
#include "bus/bus_query.h"
#include "world/ai_view.h"
#include "simulation/snapshot.h"

namespace vesk {

namespace app {

// "{terrain} ({era})" for geologic unit codes 1..21; "нет данных" for any other code.
std::string geologic_unit_name(uint16_t code);

// The path as UTF-8 text; every byte sequence that is not valid UTF-8 becomes U+FFFD.
std::string path_to_string(std::filesystem::path path);

// Among the side-0 units less than 20 m of ground from the point, the largest id (a later
// unit with an equal id wins) and that unit's distance in metres.
std::optional<std::pair<uint32_t, double>> newest_own_unit_near(std::span<const AiVisibleUnit> units,
                                                                const DVec3& point);

// The first side-0 LandingPad less than 30 m of ground from the point, with its index in the
// whole list.
std::optional<std::pair<size_t, SnapshotBuilding>> find_pad_near(std::span<const SnapshotBuilding> buildings,
                                                                  const DVec3& point);

// Keeps unit i when it belongs to `side`, or when its straight-line distance to one of the
// reference directions is below `chord` (in planet radii).
bool filter_by_range(uint32_t i, std::span<const uint8_t> factions, std::span<const DVec3> positions, uint8_t side,
                     std::span<const DVec3> refs, double chord);

}  // namespace app

// cos(12,000 m / R): entries within 12 km of ground from the axis count.
inline constexpr double CONE_12KM_COS = 0.9999937329845362;

// The number of entries (anything with a `normal` direction) within 12 km of ground of the axis.
template <class T>
size_t count_in_cone(std::span<const T> entries, const DVec3& axis) {
    size_t n = 0;
    for (const T& e : entries)
        if (glm::dot(e.normal, axis) > CONE_12KM_COS) ++n;
    return n;
}

}  // namespace vesk
