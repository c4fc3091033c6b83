/*
 * Shares a power supply among consumers in one greedy pass, and separately tests whether a side
 * has an operational fuel plant closer to a point than a given chord. Both work only on the spans
 * passed in and keep no state.
 */
#include "simulation/production/power.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace vesk::objects {

std::vector<uint8_t> allocate_power(std::span<const PowerRecord> records) {
    float total = 0.0f;
    for (const PowerRecord& r : records) total += r.supply;
    total += 0.001f;

    std::vector<size_t> consumers;
    for (size_t i = 0; i < records.size(); i++) {
        if (records[i].demand > 0.0f) consumers.push_back(i);
    }
    std::stable_sort(consumers.begin(), consumers.end(),
                     [&](size_t a, size_t b) { return records[a].priority > records[b].priority; });

    std::vector<uint8_t> powered(records.size(), 1);
    float used = 0.0f;
    for (const size_t i : consumers) {
        // With supply 10 and demands 6, 5 and 4 in serving order, 6 fits, 5 is refused, and 4
        // still fits because 10.001 >= 10.
        if (total >= used + records[i].demand) {
            used += records[i].demand;
        } else {
            powered[i] = 0;
        }
    }
    return powered;
}



}  // namespace vesk::objects

namespace vesk::simulation {

bool fuel_plant_near(std::span<const Building> buildings, uint8_t side, const DVec3& point, double chord) {
    const size_t s = side_index(side);
    for (const Building& b : buildings) {
        if (b.kind != BuildingKind::FuelPlant || !b.state.is_operational() || side_index(b.faction) != s) continue;
        if (glm::length(b.normal - point) < chord) return true;
    }
    return false;
}

}  // namespace vesk::simulation
