/*
 * Gathers one frame's shadow spots in the list held by ground_effects.blobs. Construction empties
 * that list; building, hopper and unit lamp spots are pushed at once, while unit sun spots wait in
 * units_. The finish call places those in the room that is left and uploads everything, so it has
 * to come after all the other spots. Without blobs the methods do nothing and the counts are 0.
 */
#include "app/render/blob_step.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/render/shadow_select.h"
#include "core/log.h"
#include "lights/night_lamps.h"
#include "shadow_blobs/blob_shadows.h"

namespace vesk::app {

BlobStep::BlobStep(AppState& s) : s_(s) {
    if (s_.ground_effects.blobs) s_.ground_effects.blobs->list.clear();
}

bool BlobStep::building_sun(const DVec3& dir, double ground, float footprint_radius, float height) {
    if (!s_.ground_effects.blobs) return false;
    auto& list = s_.ground_effects.blobs->list;
    // Whether a spot was added is read from the growth of the list, so an unchanged size gives
    // false.
    const size_t before = list.instances.size();
    list.push_sun_shadow(s_.camera, dir, ground, BUILDING_SUN_SPOT * footprint_radius, height);
    return list.instances.size() > before;
}

void BlobStep::building_lamps(const DVec3& dir, double ground, float footprint_radius, float height) {
    if (!s_.ground_effects.blobs || !s_.lamps) return;
    for (const lights::LampSource& lamp : s_.lamps->sources()) {
        const double d = ground_distance_m(lamp.direction, dir);
        // With a lamp radius of 40, a lamp 30 m away casts a spot, while one at 1.5 m counts as
        // the building's own and is skipped. Units have no such lower bound.
        if (d > LAMP_OWN_BUILDING_M && d < lamp.radius)
            s_.ground_effects.blobs->list.push_lamp_shadow(s_.camera, dir, ground, BUILDING_LAMP_SPOT * footprint_radius,
                                                    height, lamp);
    }
}

void BlobStep::hopper_sun(const DVec3& dir, double ground, double altitude) {
    if (!s_.ground_effects.blobs) return;
    const Blob b = hopper_blob(altitude);
    s_.ground_effects.blobs->list.push_sun_shadow(s_.camera, dir, ground, b.radius, b.height);
}

void BlobStep::unit_sun(const DVec3& dir, double ground) {
    if (!s_.ground_effects.blobs) return;
    units_.push_back({dir, ground, ground_distance_m(s_.camera.focus, dir)});
}

void BlobStep::unit_lamps(const DVec3& dir, double ground) {
    if (!s_.ground_effects.blobs || !s_.lamps) return;
    for (const lights::LampSource& lamp : s_.lamps->sources())
        if (ground_distance_m(lamp.direction, dir) < lamp.radius)
            s_.ground_effects.blobs->list.push_lamp_shadow(s_.camera, dir, ground, UNIT_LAMP_RADIUS * s_.unit_scale,
                                                    UNIT_LAMP_HEIGHT * s_.unit_scale, lamp);
}

uint64_t BlobStep::finish() {
    if (!s_.ground_effects.blobs) return 0;
    shadow_blobs::BlobShadows& blobs = *s_.ground_effects.blobs;
    // Capping the size first keeps the unsigned subtraction from wrapping: a cap of 100 with 120
    // entries gives 0 room.
    const size_t room = blobs.list.instance_cap - std::min<size_t>(blobs.list.instances.size(), blobs.list.instance_cap);
    // Sorting is needed only when some units must go without. The stable sort keeps units at equal
    // distance in the order they were added.
    if (units_.size() > room)
        std::stable_sort(units_.begin(), units_.end(),
                         [](const UnitSpot& a, const UnitSpot& b) { return a.distance < b.distance; });
    const size_t before = blobs.list.instances.size();
    for (const UnitSpot& u : units_)
        blobs.list.push_sun_shadow(s_.camera, u.dir, u.ground, UNIT_SUN_RADIUS * s_.unit_scale,
                                   UNIT_SUN_HEIGHT * s_.unit_scale);
    const uint64_t placed = blobs.list.instances.size() - before;
    units_.clear();
    const float strength = shadow_strength(settings::shadow_mode(s_.settings.shadows));
    // A failed upload is only logged; the frame goes on and the placed count is still returned.
    if (auto r = blobs.upload(s_.gpu.queue, s_.camera, s_.surface_aspect(), s_.sun, strength); !r)
        log::target("vesk").error("blob shadows: {}", r.error().to_string());
    return placed;
}

uint32_t BlobStep::spots() const {
    return s_.ground_effects.blobs ? static_cast<uint32_t>(s_.ground_effects.blobs->list.instances.size()) : 0;
}

uint32_t BlobStep::dropped() const { return s_.ground_effects.blobs ? s_.ground_effects.blobs->list.dropped : 0; }

}  // namespace vesk::app
