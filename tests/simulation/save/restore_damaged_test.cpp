// Restoring a damaged save: values no writer produces must not leave a world that cannot be
// saved again or that poisons itself within a tick.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/log.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 RESTORE_DAMAGED_SITE{0.3f, 0.5f, 0.8f};

bool restore_damaged_finite(const DVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Counts matching lines, not matches: a line with the text twice adds one.
size_t lines_with(const log::Capture& cap, const std::string& needle) {
    size_t n = 0;
    for (const std::string& l : cap.lines()) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

// None of the three home points can be normalised through its squared length: zero has no
// direction, 1e-320 squared underflows to 0, and 1e300 squared overflows to infinity. The
// commander must then take the home of its side.
TEST(RestoreDamaged, AnAiHomePointAtTheOriginFallsBackToTheSidesHome) {
    Simulation sim = Simulation::create(0, 11, RESTORE_DAMAGED_SITE);
    // Read before the restore, as the value the fallback has to produce.
    const DVec3 home = sim.home_sites[1];
    SaveState save;
    SavedAiCommander ai;
    ai.home_points = {DVec3(0.0), DVec3(1e-320, 0.0, 0.0), DVec3(1e300, 1e300, 0.0)};
    ai.colonies.push_back(SavedAiColony{{DVec3(0.0), home * 2.0}, 5, 0});
    save.ai_commanders[1] = ai;
    log::Capture cap;
    sim.restore_from_save(save);
    ASSERT_TRUE(sim.ai_commanders[1].has_value());
    const AiCommander& c = *sim.ai_commanders[1];
    EXPECT_EQ(c.home_site, home);
    EXPECT_EQ(c.reference_point, home);
    EXPECT_EQ(c.anchor_point, home);
    ASSERT_EQ(c.colonies.size(), 1u);
    EXPECT_EQ(c.colonies[0].site, home);
    EXPECT_TRUE(restore_damaged_finite(c.colonies[0].deposit));
    // The camera is set up from the commander's points, so a bad one could reach it too.
    EXPECT_TRUE(restore_damaged_finite(sim.ai_cameras[1].focus));
    EXPECT_GE(lines_with(cap, "ЗАГРУЗКА: ИИ-1"), 1u);
    // The world saves again: every point it would write is finite.
    const SaveState again = sim.save_state();
    ASSERT_TRUE(again.ai_commanders[1].has_value());
    for (const DVec3& p : again.ai_commanders[1]->home_points) EXPECT_TRUE(restore_damaged_finite(p));
}

// The velocities are finite numbers whose squares are not: 1e155 squared is 1e310, above the
// double limit of about 1.8e308. A finite check on the components would accept them, and the speed
// would become infinite.
TEST(RestoreDamaged, AHopperInManualFlightWithUnreachableValuesStaysFinite) {
    struct Case {
        double alt_m;
        DVec3 velocity;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& k : {Case{nan, DVec3(0.0)}, Case{300.0, DVec3(1e155, 0.0, 0.0)}, Case{300.0, DVec3(0.0, 3e160, 1.0)}}) {
        Simulation sim = Simulation::create(0, 11, RESTORE_DAMAGED_SITE);
        SaveState save;
        SavedHopper h;
        // The position, flight points and heading are valid, so altitude and velocity are the only
        // damaged values.
        h.normal = sim.home_sites[0];
        h.flight_origin = h.normal;
        h.flight_target = h.normal;
        h.heading = tangent_basis(h.normal).north;
        h.alt_m = k.alt_m;
        h.velocity = k.velocity;
        h.fuel_kg = 3000.0f;
        h.state = static_cast<uint8_t>(HopperState::ManualFlight);
        save.hoppers = std::vector<SavedHopper>{h};
        log::Capture cap;
        sim.restore_from_save(save);
        ASSERT_EQ(sim.hoppers.size(), 1u);
        EXPECT_GE(lines_with(cap, "хоппер 0"), 1u) << k.alt_m;
        // One step is enough for a NaN or an infinite speed to spread into the position, which is
        // why the checks come after it.
        sim.step(1.0f / 30.0f);
        EXPECT_TRUE(restore_damaged_finite(sim.hoppers[0].normal)) << k.alt_m << " " << k.velocity.x;
        EXPECT_TRUE(std::isfinite(sim.hoppers[0].alt_m)) << k.alt_m;
        EXPECT_TRUE(restore_damaged_finite(sim.hoppers[0].velocity)) << k.alt_m;
    }
}
