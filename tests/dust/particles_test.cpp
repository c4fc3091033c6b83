// The particle pool: the generator's first draw, engine dust, flame-free manual flight input,
// the frame-time clamp, wreck fire and smoke over time, the VESK_NOSTEAM switch, the ground
// floor and the full pool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/env.h"
#include "dust/particles.h"

namespace vesk::dust {
namespace {

// Used both as the hoppers' and buildings' normal and as the point given to advance, so emitters
// sit at zero distance from that point unless a test moves one away.
const DVec3 HERE{0.0, 1.0, 0.0};

SnapshotHopper particles_hopper(HopperState state, double alt, float throttle = 0.0f, float rcs = 0.0f) {
    SnapshotHopper h;
    h.normal = HERE;
    h.state = state;
    h.alt_m = alt;
    h.throttle = throttle;
    h.rcs = rcs;
    return h;
}

// The pool is taken by value, so each call without one starts empty and the size difference is
// exactly the births of a single frame. A pool passed in with particles about to expire would make
// it births minus deaths, and the unsigned result would wrap if deaths won.
size_t spawned(const WorldSnapshot& snap, float dt, DustPool pool = {}) {
    const size_t before = pool.particles.size();
    pool.advance(snap, Terrain::flat_terrain(), HERE, dt);
    return pool.particles.size() - before;
}

// A particle's temp doubles as its kind tag, so it is matched with exact float equality. This
// holds as long as advance leaves temp at the constant it was born with.
size_t count_kind(const DustPool& pool, float temp) {
    return static_cast<size_t>(std::count_if(pool.particles.begin(), pool.particles.end(),
                                             [&](const DustParticle& p) { return p.temp == temp; }));
}

// The unit draw is the low 24 bits of that same first value: 0x985aa5 / 2^24 = 0.595133. It needs
// a second generator because next has already moved the first one on.
TEST(DustRandom, FirstDrawFromTheSeed) {
    Xorshift rng;
    EXPECT_EQ(rng.next(), 0x87985aa5u);
    Xorshift again;
    EXPECT_NEAR(again.unit(), 0.595133f, 1e-6f);
}

// The expected counts follow from round(160 · G · dt). In automatic flight 175 m is half of the
// 350 m ceiling, so G = 0.5 and 160 · 0.5 · 0.05 = 4. In the manual rows G = 0.88 · 0.5 = 0.44,
// and 7.04 rounds to 7. The further 18 come only with throttle, not with RCS, and a parked hopper
// emits nothing even at full throttle.
TEST(DustEmitters, EngineDustByFlightState) {
    const struct {
        const char* what;
        SnapshotHopper h;
        float dt;
        size_t particles;
    } cases[] = {
        {"automatic at 175 m", particles_hopper(HopperState::AutoFlight, 175.0), 0.05f, 4},
        {"automatic at 350 m", particles_hopper(HopperState::AutoFlight, 350.0), 0.05f, 0},
        // t = 0.8 either way: G = (0.6·0.8 + 0.4)·(1 − 65/130), round(160·G·0.1) = 7.
        {"manual, RCS −1 and throttle 0", particles_hopper(HopperState::ManualFlight, 65.0, 0.0f, -1.0f), 0.1f, 7},
        {"manual, throttle 0.8", particles_hopper(HopperState::ManualFlight, 65.0, 0.8f, 0.0f), 0.1f, 7 + 18},
        {"manual, idle", particles_hopper(HopperState::ManualFlight, 65.0, 0.0f, 0.0f), 0.1f, 0},
        {"parked", particles_hopper(HopperState::Parked, 0.0, 1.0f), 0.1f, 0},
    };
    for (const auto& c : cases) {
        WorldSnapshot snap;
        snap.hoppers = {c.h};
        EXPECT_EQ(spawned(snap, c.dt), c.particles) << c.what;
    }
}

TEST(DustPool, FrameTimeIsClampedAndParticlesStayAboveTheFloor) {
    DustParticle p;
    p.life = 10.0f;
    p.height = 0.3f;
    p.vspeed = -5.0f;
    DustPool pool;
    pool.particles = {p};
    // The frame of 0.5 s counts as 0.1 s. The fall would end at 0.3 − 5 · 0.1 = −0.2, so the
    // particle is set on the 0.2 floor and loses its vertical speed. Both results are assigned
    // rather than computed, hence the exact comparisons.
    pool.advance(WorldSnapshot{}, Terrain::flat_terrain(), HERE, 0.5f);
    ASSERT_EQ(pool.particles.size(), 1u);
    EXPECT_FLOAT_EQ(pool.particles[0].age, 0.1f);
    EXPECT_EQ(pool.particles[0].height, 0.2f);
    EXPECT_EQ(pool.particles[0].vspeed, 0.0f);
    EXPECT_FLOAT_EQ(pool.particles[0].size, 1.0f + 2.2f * 0.1f);
    // The pool got its own copy, so p still has its starting values. Stepping by 0.1 takes this
    // one to 10.05, past its life of 10, while its twin at age 0 survives.
    p.age = 9.95f;
    std::vector<DustParticle> dying{p, p};
    dying[1].age = 0.0f;
    step_particles(dying, 0.1f);
    EXPECT_EQ(dying.size(), 1u);
}

// Every case starts from an empty pool and sets the wreck's time directly, so the counts are one
// frame's births and not an accumulation. The 120 flames of the opening burst are still there at
// 0.3 s and gone by 10 s. The times 22.4 and 22.6 sit on either side of a rounding step from 3
// flames to 2, and smoke outlasts fire.
TEST(DustEmitters, WreckFireAndSmokeOverTime) {
    const struct {
        double t;
        size_t fire, smoke;
    } cases[] = {{0.0, 120, 43}, {0.3, 120, 42}, {10.0, 3, 2},  {22.4, 3, 2}, {22.6, 2, 2}, {45.1, 1, 2},
                 {60.0, 1, 1},   {67.6, 0, 1},   {100.5, 0, 0}, {149.0, 0, 0}, {150.0, 0, 0}};
    for (const auto& c : cases) {
        WorldSnapshot snap;
        snap.hoppers = {particles_hopper(HopperState::Crashed, 0.0)};
        snap.hoppers[0].wreck_time_s = c.t;
        DustPool pool;
        pool.advance(snap, Terrain::flat_terrain(), HERE, 1.0f / 60.0f);
        EXPECT_EQ(count_kind(pool, FLAME), c.fire) << c.t;
        EXPECT_EQ(count_kind(pool, SMOKE), c.smoke) << c.t;
    }
}

// The table above counts 120 + 43 = 163 particles for one wreck at time 0 in a shorter frame. Four
// together ask for more than the pool holds, and the size must stop exactly at the limit.
TEST(DustEmitters, ThePoolLimitsTheBurst) {
    WorldSnapshot snap;
    snap.hoppers = {particles_hopper(HopperState::Crashed, 0.0), particles_hopper(HopperState::Crashed, 0.0),
                    particles_hopper(HopperState::Crashed, 0.0), particles_hopper(HopperState::Crashed, 0.0)};
    DustPool pool;
    pool.advance(snap, Terrain::flat_terrain(), HERE, 0.05f);
    EXPECT_EQ(pool.particles.size(), POOL_SIZE);
    // A full pool adds nothing and draws nothing.
    const uint32_t rng = pool.rng.state;
    // A life of 100 s keeps any particle from expiring in this step, so no slot comes free.
    pool.particles.assign(POOL_SIZE, DustParticle{.life = 100.0f});
    pool.advance(snap, Terrain::flat_terrain(), HERE, 0.01f);
    EXPECT_EQ(pool.particles.size(), POOL_SIZE);
    EXPECT_EQ(pool.rng.state, rng);
}

TEST(DustEmitters, NoSteamSilencesBuildingsButNotHoppers) {
    SnapshotBuilding site;
    site.normal = HERE;
    site.state = BuildingState::construction(0.3f);
    WorldSnapshot only_site;
    only_site.buildings = {site};
    WorldSnapshot only_hopper;
    only_hopper.hoppers = {particles_hopper(HopperState::AutoFlight, 0.0)};
    // Ten frames of 0.1 s: nothing born here lives less than 1.1 s, so the pool counts the births.
    const auto born_in_a_second = [](const WorldSnapshot& snap, float steam) {
        DustPool pool;
        pool.steam = steam;
        // Frames of 0.1 s are the longest that advance takes without clamping, so ten of them
        // really add up to a second. The hopper at altitude 0 has G = 1 and gives 16 a frame,
        // hence 160.
        for (int frame = 0; frame < 10; ++frame) pool.advance(snap, Terrain::flat_terrain(), HERE, 0.1f);
        return pool.particles.size();
    };
    for (const char* value : {"", "1"}) {
        env::Override off("VESK_NOSTEAM", value);
        const float steam = steam_factor();
        EXPECT_EQ(steam, 0.0f) << value;
        EXPECT_EQ(born_in_a_second(only_site, steam), 0u);
        EXPECT_EQ(born_in_a_second(only_hopper, steam), 160u);
    }
    {
        env::Override unset("VESK_NOSTEAM", std::nullopt);
        EXPECT_EQ(steam_factor(), 1.0f);
    }
    // 5 a second at 0.1 s frames: each frame one particle with probability 0.5.
    const size_t with_steam = born_in_a_second(only_site, 1.0f);
    // Ten independent halves give no particle at all in about 1 of 1024 sequences, and at most one
    // per frame makes 10 the ceiling.
    EXPECT_GE(with_steam, 1u);
    EXPECT_LE(with_steam, 10u);
    SnapshotBuilding far = site;
    // Dividing metres by the radius gives an angle, so this building stands about 1300 m along the
    // ground from HERE, where it emits nothing even with steam at 1.
    far.normal = normalize(HERE + DVec3(1'300.0 / R, 0.0, 0.0));
    only_site.buildings = {far};
    EXPECT_EQ(born_in_a_second(only_site, 1.0f), 0u);
}

TEST(DustPool, InstancesCarryAlphaByKind) {
    DustPool pool;
    DustParticle p;
    p.life = 2.0f;
    // Age is half of life, so the expected alphas are a fade times a factor per kind. Dust has
    // already faded to 0.25 where the other three are at 0.5.
    p.age = 1.0f;
    p.height = 5.0f;
    for (float temp : {FLAME, DUST, SMOKE, VAPOUR}) {
        p.temp = temp;
        pool.particles.push_back(p);
    }
    std::vector<DustInstance> out;
    // Positions come out relative to this origin. It lies on the sphere's surface under the
    // particles, so y is just the height of 5.
    pool.instances(out, HERE * R);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0].misc.x, 0.5f * 0.85f);
    EXPECT_FLOAT_EQ(out[1].misc.x, 0.25f * 0.42f);
    EXPECT_FLOAT_EQ(out[2].misc.x, 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(out[3].misc.x, 0.5f * 0.2f);
    EXPECT_NEAR(out[0].pos_size.y, 5.0f, 1e-3f);
    EXPECT_EQ(out[0].pos_size.w, p.size);
    EXPECT_FLOAT_EQ(out[0].misc.y, 37.0f * 2.0f - std::floor(37.0f * 2.0f));
}

}  // namespace
}  // namespace vesk::dust
