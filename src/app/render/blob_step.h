#pragma once
// The blob-shadow half of the frame's shadow step: empties the spot list, takes the sun and
// lamp spots of the objects the shadow map leaves out, and uploads the list. Walking units'
// sun spots wait until the end so that, when room runs short, the nearest units get theirs.

#include <cstdint>
#include <vector>

#include "geo/sphere.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

// Share of a building's footprint radius for its sun and lamp spots; of the unit scale for a unit's.
inline constexpr float BUILDING_SUN_SPOT = 0.95f;
inline constexpr float BUILDING_LAMP_SPOT = 0.9f;
inline constexpr float UNIT_SUN_RADIUS = 0.62f;
inline constexpr float UNIT_SUN_HEIGHT = 0.55f;
inline constexpr float UNIT_LAMP_RADIUS = 0.55f;
inline constexpr float UNIT_LAMP_HEIGHT = 0.5f;
inline constexpr double LAMP_OWN_BUILDING_M = 2.0;

class BlobStep {
public:
    explicit BlobStep(AppState& s);
    // True when the spot found room in the list.
    bool building_sun(const DVec3& dir, double ground, float footprint_radius, float height);
    void building_lamps(const DVec3& dir, double ground, float footprint_radius, float height);
    void hopper_sun(const DVec3& dir, double ground, double altitude);
    void unit_sun(const DVec3& dir, double ground);
    void unit_lamps(const DVec3& dir, double ground);
    // The waiting unit spots, nearest first when they do not all fit, then the upload; the
    // number of unit spots that found room.
    uint64_t finish();
    uint32_t spots() const;
    uint32_t dropped() const;

private:
    struct UnitSpot {
        DVec3 dir;
        double ground;
        double distance;
    };
    AppState& s_;
    std::vector<UnitSpot> units_;
};

}  // namespace vesk::app
