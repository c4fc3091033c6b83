/*
 * Copies each snapshot building field by field into a fresh Building; the WorldSnapshot overload
 * only forwards its list to the span overload.
 */
#include "app/lookups/frame_lists.h"


namespace vesk {

namespace app {

std::vector<Building> frame_buildings(const WorldSnapshot& s) { return frame_buildings(s.buildings); }

std::vector<Building> frame_buildings(std::span<const SnapshotBuilding> entries) {
    std::vector<Building> out;
    out.reserve(entries.size());
    for (const SnapshotBuilding& sb : entries) {
        Building b;
        b.rally = sb.rally;
        b.state = sb.state;
        b.normal = sb.normal;
        b.heading = sb.heading;
        b.health = sb.health;
        b.store = sb.store;
        b.store2 = sb.store2;
        b.feed_a = sb.feed_a;
        b.feed_b = sb.feed_b;
        b.carriers = sb.carriers;
        b.queue = sb.queue;
        b.powered = sb.powered;
        b.enabled = sb.enabled;
        b.kind = sb.kind;
        b.faction = sb.faction;
        // No entry is skipped or reordered, so out[i] describes entries[i]; filtering here would
        // shift the world indices callers rely on.
        out.push_back(b);
    }
    return out;
}

}  // namespace app

}  // namespace vesk
