// Facing after the unit loop: walking intensity eased toward what each unit did, the flags of
// units side 0 aims at, and headings turned toward the way a unit moved or into its dock.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "simulation/movement/separation.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 FACING_SITE{0.3f, 0.5f, 0.8f};
constexpr float FACING_DT = 1.0f / 30.0f;

// One unit at the site heading east, standing where it stood before the unit loop; three ports
// opening north: a dock inside the building on the load side and on the unload side, and one
// without an inset.
struct FacingWorld {
    // Members are initialised in the order they are declared: tb is computed from p, so p has to
    // stand before it.
    Simulation sim = Simulation::create(0, 5, FACING_SITE);
    DVec3 p = normalize(DVec3(FACING_SITE));
    TangentBasis tb = tangent_basis(p);
    size_t u = 0;

    static constexpr int32_t DOCK_LOAD = 0;
    static constexpr int32_t DOCK_UNLOAD = 1;
    static constexpr int32_t OPEN_UNLOAD = 2;

    // Unit 0 is marked dead so that the pushed unit is the only live one. Its prev_normal stays at
    // p, and a test's displacement is the gap that moved() opens between that and normal.
    FacingWorld() {
        sim.units.state[0] = UNIT_DEAD;
        UnitRecord r;
        r.normal = p;
        r.prev_normal = p;
        r.move_target = p;
        r.heading = tb.east;
        sim.units.push(r);
        u = sim.units.size() - 1;
        // The slots must match DOCK_LOAD, DOCK_UNLOAD and OPEN_UNLOAD, which are indices into this
        // list. Only the last two numbers differ between the ports: the inset, 4 or 0, and the
        // kind, 0 for load and 1 for unload.
        sim.ports = {Port{p, tb.north, 10.0, 0.0, 4.0, 0}, Port{p, tb.north, 10.0, 0.0, 4.0, 1},
                     Port{p, tb.north, 10.0, 0.0, 0.0, 1}};
    }
    // The unit now stands this far east and north of where the unit loop found it.
    void moved(double east_m, double north_m) {
        sim.units.normal[u] = offset_on_sphere(p, tb.east, tb.north, east_m / R, north_m / R);
    }
    void in_service_at(int32_t port) {
        sim.units.endpoint[u] = port;
        sim.units.service[u] = 20;
    }
    // The heading's angle from east toward north, radians.
    double heading_angle() const {
        // Measured in the basis at p even after the unit has moved: 0 is the starting east
        // heading, positive angles lie to the north, negative ones to the south.
        const DVec3 h = sim.units.heading[u];
        return std::atan2(glm::dot(h, tb.north), glm::dot(h, tb.east));
    }
};

}  // namespace

TEST(Facing, WalkingIntensityEasesTowardWhatTheUnitDid) {
    enum class Who { Plain, Avatar, Builder, WaitingBuilder };
    struct Case {
        const char* what;
        Who who;
        uint8_t state;
        double east_steps;   // displacement in walk steps of this tick
        double north_steps;
        int32_t port;        // the port it is served at, -1 none
        uint8_t exiting;
        float dt;
        float want_target;
    };
    constexpr float DT = FACING_DT;
    // Displacement is given in walk steps, so 0.5 means half of full speed whatever dt is. A plain
    // moving unit counts only motion along its heading, clamped to 0..1, except when backing in an
    // unload dock; an avatar counts the length of its motion in any direction, capped at 1.
    const Case cases[] = {
        {"walking half a step forward", Who::Plain, UNIT_MOVING, 0.5, 0.0, -1, 0, DT, 0.5f},
        {"walking two steps forward is full speed", Who::Plain, UNIT_MOVING, 2.0, 0.0, -1, 0, DT, 1.0f},
        {"pushed backward counts as standing", Who::Plain, UNIT_MOVING, -0.5, 0.0, -1, 0, DT, 0.0f},
        {"sideways is not forward", Who::Plain, UNIT_MOVING, 0.0, 0.5, -1, 0, DT, 0.0f},
        {"an idle unit that was moved", Who::Plain, UNIT_IDLE, 0.5, 0.0, -1, 0, DT, 0.0f},
        {"backing out of an unload dock walks", Who::Plain, UNIT_MOVING, -0.5, 0.0, FacingWorld::DOCK_UNLOAD, 0, DT,
         0.5f},
        {"backing out of a load dock does not", Who::Plain, UNIT_MOVING, -0.5, 0.0, FacingWorld::DOCK_LOAD, 0, DT,
         0.0f},
        {"an unload port without inset does not", Who::Plain, UNIT_MOVING, -0.5, 0.0, FacingWorld::OPEN_UNLOAD, 0, DT,
         0.0f},
        {"leaving the dock does not", Who::Plain, UNIT_MOVING, -0.5, 0.0, FacingWorld::DOCK_UNLOAD, 1, DT, 0.0f},
        {"an avatar sidestepping half a step", Who::Avatar, UNIT_IDLE, 0.0, -0.5, -1, 0, DT, 0.5f},
        {"an avatar running three steps", Who::Avatar, UNIT_MOVING, -3.0, 0.0, -1, 0, DT, 1.0f},
        {"building at a ready site works flat out", Who::Builder, UNIT_IDLE, 0.0, 0.0, -1, 0, DT, 1.0f},
        {"a site not ready yet", Who::WaitingBuilder, UNIT_IDLE, 0.0, 0.0, -1, 0, DT, 0.0f},
        {"a long tick eases all the way", Who::Plain, UNIT_MOVING, 0.5, 0.0, -1, 0, 0.2f, 0.5f},
    };
    for (const Case& k : cases) {
        FacingWorld w;
        UnitColumns& c = w.sim.units;
        c.state[w.u] = k.state;
        // Starts at a value that is none of the targets 0, 0.5 and 1, so a skipped easing would
        // show in every case.
        c.anim_speed[w.u] = 0.2f;
        // walk_speed is an angle per second on the unit sphere; R turns one tick of it into
        // metres.
        const double step_m = w.sim.walk_speed * static_cast<double>(k.dt) * R;
        w.moved(k.east_steps * step_m, k.north_steps * step_m);
        if (k.port >= 0) w.in_service_at(k.port);
        c.exiting[w.u] = k.exiting;
        if (k.who == Who::Avatar) c.avatar[w.u] = 1;
        if (k.who == Who::Builder || k.who == Who::WaitingBuilder) {
            // The unit's build_site is an index into its side's build_site_ready, so the flag in
            // slot 1 alone decides between full work and standing.
            w.sim.factions[0].build_site_ready = {0, k.who == Who::Builder ? uint8_t{1} : uint8_t{0}};
            c.build_site[w.u] = 1;
        }
        simulation::run_facing(w.sim, k.dt);
        const float ease = std::min(9.0f * k.dt, 1.0f);
        // At 1/30 s the ease is 0.3: toward 0.5 the value goes from 0.2 to 0.29, toward 0 it drops
        // to 0.14. At 0.2 s, 9 · 0.2 = 1.8 is capped at 1 and the target is reached in one tick.
        EXPECT_NEAR(c.anim_speed[w.u], 0.2f + ease * (k.want_target - 0.2f), 1e-5f) << k.what;
    }
}

TEST(Facing, OnlyLiveSideZeroAttackersMarkTheirTargets) {
    FacingWorld w;
    UnitColumns& c = w.sim.units;
    UnitRecord r;
    r.normal = w.p;
    r.prev_normal = w.p;
    r.heading = w.tb.east;
    for (int i = 0; i < 7; i++) c.push(r);
    const size_t first = w.u + 1;
    // Attackers first, their targets after them.
    const size_t side0 = first, side1 = first + 1, dead0 = first + 2;
    const size_t aimed = first + 3, aimed_by_1 = first + 4, aimed_by_dead = first + 5, was_aimed = first + 6;
    c.faction[side1] = 1;
    c.state[dead0] = UNIT_DEAD;
    c.attack_unit[side0] = static_cast<int32_t>(aimed);
    c.attack_unit[side1] = static_cast<int32_t>(aimed_by_1);
    c.attack_unit[dead0] = static_cast<int32_t>(aimed_by_dead);
    // Flags left over from before the call: run_facing has to clear them both on a unit nobody
    // aims at and on one that only side 1 aims at.
    c.targeted[was_aimed] = 1;
    c.targeted[aimed_by_1] = 1;
    simulation::run_facing(w.sim, FACING_DT);
    EXPECT_EQ(c.targeted[aimed], 1);
    EXPECT_EQ(c.targeted[aimed_by_1], 0);
    EXPECT_EQ(c.targeted[aimed_by_dead], 0);
    EXPECT_EQ(c.targeted[was_aimed], 0);
}

TEST(Facing, UnitsTurnTowardTheirMoveOrIntoTheDockAtMostNineRadiansPerSecond) {
    struct Case {
        const char* what;
        double east_m;
        double north_m;
        int32_t port;
        uint8_t exiting;
        bool avatar;
        float dt;
        double want_angle;  // from east toward north, radians
    };
    constexpr float DT = FACING_DT;
    const double full = 9.0 * static_cast<double>(DT);  // 0.3 rad in one tick
    // The turn is limited by the angle still to go, by 9 · dt and by 0.5 rad. At 0.1 s, 9 · 0.1 =
    // 0.9 is cut to 0.5; the bend of atan2(0.1, 1) ≈ 0.0997 is below 0.3 and is taken whole. The
    // ports open north and the dock cases expect a turn south, even where the unit moved north.
    const Case cases[] = {
        {"a step north turns 0.3 rad toward it", 0.0, 1.0, -1, 0, false, DT, full},
        {"a step south turns the other way", 0.0, -1.0, -1, 0, false, DT, -full},
        {"a small bend is followed exactly", 1.0, 0.1, -1, 0, false, DT, std::atan2(0.1, 1.0)},
        {"0.1 m of motion is enough", 0.0, 0.1, -1, 0, false, DT, full},
        {"0.05 m of motion keeps the heading", 0.0, 0.05, -1, 0, false, DT, 0.0},
        {"a long tick turns at most half a radian", 0.0, 1.0, -1, 0, false, 0.1f, 0.5},
        {"in a dock it faces out of the port, whatever it moved", 0.0, 1.0, FacingWorld::DOCK_LOAD, 0, false, DT,
         -full},
        {"standing in a dock it still turns", 0.0, 0.0, FacingWorld::DOCK_UNLOAD, 0, false, DT, -full},
        {"a port without inset is no dock", 0.0, 1.0, FacingWorld::OPEN_UNLOAD, 0, false, DT, full},
        {"leaving the dock follows the walk", 0.0, 1.0, FacingWorld::DOCK_LOAD, 1, false, DT, full},
        {"an avatar keeps its own heading", 0.0, 1.0, -1, 0, true, DT, 0.0},
    };
    for (const Case& k : cases) {
        FacingWorld w;
        w.moved(k.east_m, k.north_m);
        if (k.port >= 0) w.in_service_at(k.port);
        w.sim.units.exiting[w.u] = k.exiting;
        w.sim.units.avatar[w.u] = k.avatar ? 1 : 0;
        simulation::run_facing(w.sim, k.dt);
        EXPECT_NEAR(w.heading_angle(), k.want_angle, 1e-6) << k.what;
        // Turning has to leave the heading a unit vector, or the error could build up tick after
        // tick.
        EXPECT_NEAR(glm::length(w.sim.units.heading[w.u]), 1.0, 1e-12) << k.what;
    }
    // A dead unit keeps its heading.
    FacingWorld w;
    // The same metre north turns a live unit by 0.3 rad, so an angle of 0 shows that the dead one
    // was skipped.
    w.moved(0.0, 1.0);
    w.sim.units.state[w.u] = UNIT_DEAD;
    simulation::run_facing(w.sim, FACING_DT);
    EXPECT_NEAR(w.heading_angle(), 0.0, 1e-12);
}
