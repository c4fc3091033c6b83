/*
 * Simulates the dust pool on the CPU and turns it into instance data. advance() first lets
 * step_particles() drop the dead, which frees room, then runs the emitters one after another; each
 * appends until the pool holds POOL_SIZE, so later ones get only the room that earlier ones left.
 * The random values all come from the pool's single generator, so the order of the draws shapes
 * the result. instances() only reads the pool and gives positions relative to the eye.
 */
#include "dust/particles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/env.h"

namespace vesk::dust {
namespace {

constexpr float TWO_PI_F = 6.2831855f;
constexpr float GRAVITY = 1.4f;
constexpr float DRAG = 1.1f;
constexpr float FLOOR_M = 0.2f;
constexpr float GROWTH = 2.2f;
constexpr double BUILDING_RANGE_M = 1'200.0;
constexpr double AUTO_DUST_CEILING_M = 350.0;
constexpr double MANUAL_DUST_CEILING_M = 130.0;
constexpr double LOW_HOVER_M = 12.0;
constexpr float FLAME_THROTTLE = 0.12f;
constexpr double BURST_S = 0.6;
constexpr double FIRE_FADE_S = 90.0;
constexpr double SMOKE_FADE_S = 150.0;
constexpr double SMOKE_END_S = 149.99999237060547;

// Meant to live within one advance() call, as it keeps references to the pool and the terrain.
// room() has to be asked before each push, since nothing else caps the pool.
struct Spawner {
    DustPool& pool;
    const Terrain& terrain;

    bool room() const { return pool.particles.size() < POOL_SIZE; }

    // A particle at `dir` with its tangent frame and the ground there.
    DustParticle born(const DVec3& dir) const {
        // Frame and ground height are taken once, at the emitter's direction; later offsets run in
        // that flat tangent plane and do not sample the terrain again.
        const TangentBasis b = tangent_basis(dir);
        DustParticle p;
        p.dir = dir;
        p.e1 = b.east;
        p.e2 = b.north;
        p.ground = terrain.height_at(dir);
        return p;
    }
    // Takes n values from the pool's generator, with n at most 7; the slots past n stay 0.
    std::array<float, 7> draws(int n) {
        std::array<float, 7> u{};
        for (int i = 0; i < n; ++i) u[i] = pool.rng.unit();
        return u;
    }
};

glm::vec2 heading(float u1) {
    const float t = TWO_PI_F * u1;
    return {std::cos(t), std::sin(t)};
}

// Rounds to nearest, so a product under 0.5 spawns nothing; the lower bound keeps a negative value
// from reaching the unsigned cast.
uint32_t rounded(double x) { return static_cast<uint32_t>(std::max(std::round(x), 0.0)); }

// Engine dust strength of a hopper, 0 when it raises none.
double engine_dust(const SnapshotHopper& h) {
    const double alt = h.alt_m;
    if (h.state == HopperState::AutoFlight) return alt < AUTO_DUST_CEILING_M ? 1.0 - alt / AUTO_DUST_CEILING_M : 0.0;
    if (h.state == HopperState::ManualFlight) {
        // The stronger of throttle and weighted rcs counts. At t = 0.5 and 65 m the result is (0.3
        // + 0.4) × 0.5 = 0.35. The negated comparisons below also turn a NaN t or altitude into 0.
        const double t = std::max(h.throttle, 0.8f * std::abs(h.rcs));
        if (!(t > 0.06) || !(alt < MANUAL_DUST_CEILING_M)) return 0.0;
        return (0.6 * t + 0.4) * (1.0 - alt / MANUAL_DUST_CEILING_M) * (alt < LOW_HOVER_M ? 1.8 : 1.0);
    }
    return 0.0;
}

struct BuildingEmitter {
    float rate = 0.0f;
    float spread = 0.0f;
    float height = 0.0f;
    float temp = DUST;
};

// Construction is tested first, so a site emits dust whatever its power or kind. The other
// emitters need an operational, powered building, and the two factory kinds also a production that
// is not negative. The default rate of 0 makes advance() skip the building.
BuildingEmitter building_emitter(const SnapshotBuilding& b) {
    if (b.state.is_construction()) return {5.0f, 2.6f, 1.2f, DUST};
    const bool working = b.state.is_operational() && b.powered != 0;
    if (working && (b.kind == BuildingKind::Fabricator || b.kind == BuildingKind::TessFactory) && b.production >= 0.0f)
        return {4.0f, 1.4f, 7.0f, SMOKE};
    if (working && b.kind == BuildingKind::FuelPlant) return {7.0f, 1.1f, 12.5f, VAPOUR};
    return {};
}

// Ranges for one stage of a wreck: outward speed is speed0 + speed1 × u and rise is rise0 + rise1
// × u, so BURST throws at 14 to 48 and EMBERS at 2 to 7.
struct WreckFire {
    float spread, height, speed0, speed1, rise0, rise1;
};
constexpr WreckFire BURST{12.0f, 9.0f, 14.0f, 34.0f, 4.0f, 26.0f};
constexpr WreckFire EMBERS{4.0f, 3.5f, 2.0f, 5.0f, 5.0f, 9.0f};

}  // namespace

// The state must not be 0: the shifts and xors would keep it 0 and every later draw would be 0
// too.
uint32_t Xorshift::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// 24 bits fit a float exactly, so the result stays below 1 and cannot round up to it.
float Xorshift::unit() { return static_cast<float>(next() & 0xFFFFFFu) / 16'777'216.0f; }

float steam_factor() { return env::get("VESK_NOSTEAM").has_value() ? 0.0f : 1.0f; }

// Packs the survivors towards the front of the same array; kept never passes i, so no unread
// particle is overwritten.
void step_particles(std::vector<DustParticle>& particles, float dt) {
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        DustParticle p = particles[i];
        p.age += dt;
        if (p.age >= p.life) continue;
        p.vspeed -= GRAVITY * dt;
        // Drag is a factor per step, 0.89 at dt = 0.1; the bound at 0 stops a long step from
        // reversing the motion.
        p.velocity *= std::max(1.0f - DRAG * dt, 0.0f);
        p.offset += p.velocity * dt;
        p.height += p.vspeed * dt;
        if (p.height < FLOOR_M) {
            p.height = FLOOR_M;
            p.vspeed = 0.0f;
        }
        p.size += GROWTH * dt;
        particles[kept++] = p;
    }
    particles.resize(kept);
}

void DustPool::advance(const WorldSnapshot& snap, const Terrain& terrain, const DVec3& focus, float dt_in) {
    // The clamp limits the motion and the dt-scaled spawn counts after a stall, and turns a
    // negative step into 0.
    const float dt = std::clamp(dt_in, 0.0f, MAX_DT);
    step_particles(particles, dt);
    Spawner sp{*this, terrain};

    for (const SnapshotHopper& h : snap.hoppers) {
        const double g = engine_dust(h);
        if (g <= 0.0) continue;
        // The rate is 160 a second at strength 1: an auto-flying hopper at 175 m has g = 0.5, so
        // dt = 0.1 gives 8 particles.
        const uint32_t n = rounded(160.0 * g * dt);
        for (uint32_t k = 0; k < n && sp.room(); ++k) {
            const auto u = sp.draws(7);
            DustParticle p = sp.born(h.normal);
            const glm::vec2 cs = heading(u[0]);
            p.offset = cs * (4.0f + 8.0f * u[1]);
            p.height = 0.3f + 1.6f * u[3];
            p.velocity = cs * (7.0f + 15.0f * u[2]);
            p.vspeed = 1.5f + 3.5f * u[4];
            p.life = 1.1f + 1.5f * u[5];
            p.size = 1.4f + 2.0f * u[6];
            p.temp = DUST;
            particles.push_back(p);
        }
    }

    for (const SnapshotBuilding& b : snap.buildings) {
        if (!sp.room()) break;
        if (ground_distance_m(focus, b.normal) > BUILDING_RANGE_M) continue;
        const BuildingEmitter e = building_emitter(b);
        if (e.rate * steam <= 0.0f) continue;
        // Building rates are low, so the fraction matters: 5 a second at dt = 0.02 gives f = 0.1,
        // no whole particle but a 0.1 chance of one, which keeps the average rate.
        const float f = e.rate * steam * dt;
        uint32_t n = static_cast<uint32_t>(std::floor(f));
        if (rng.unit() < f - std::trunc(f)) ++n;
        for (uint32_t k = 0; k < n && sp.room(); ++k) {
            const auto u = sp.draws(7);
            DustParticle p = sp.born(b.normal);
            p.offset = heading(u[0]) * (u[1] * e.spread);
            p.height = e.height;
            p.velocity = {(u[4] - 0.5f) * 1.2f, (u[5] - 0.5f) * 1.2f};
            p.vspeed = 2.6f + 1.6f * u[6];
            p.life = 1.3f + 1.1f * u[2];
            p.size = 0.45f + 0.55f * u[3];
            p.temp = e.temp;
            particles.push_back(p);
        }
    }

    for (const SnapshotHopper& h : snap.hoppers) {
        const bool flying = h.state == HopperState::AutoFlight || h.state == HopperState::ManualFlight;
        if (!flying || !(h.throttle > FLAME_THROTTLE)) continue;
        const uint32_t n = rounded(220.0 * h.throttle * dt);
        for (uint32_t k = 0; k < n && sp.room(); ++k) {
            const auto u = sp.draws(5);
            DustParticle p = sp.born(h.normal);
            const glm::vec2 cs = heading(u[0]);
            p.offset = cs * (0.3f + u[1]);
            // Flames start 3 m above the hopper's altitude and shoot down at 30 to 60 m/s;
            // step_particles() halts those that reach the floor.
            p.height = static_cast<float>(h.alt_m + 3.0);
            p.velocity = cs * 2.0f;
            p.vspeed = -(30.0f + 30.0f * u[2]);
            p.life = 0.34f + 0.24f * u[3];
            p.size = 1.2f + 1.5f * u[4];
            p.temp = FLAME;
            particles.push_back(p);
        }
    }

    for (const SnapshotHopper& h : snap.hoppers) {
        if (h.state != HopperState::Crashed) continue;
        const double t = h.wreck_time_s;
        const bool burst = t < BURST_S;
        const WreckFire& w = burst ? BURST : EMBERS;
        // The burst asks for 120 on each call; later the count shrinks with o. At t = 45 s o is
        // 0.5, so dt = 0.1 gives max(1, 2) = 2.
        uint32_t fire = 120;
        if (!burst) {
            const double o = std::clamp(1.0 - t / FIRE_FADE_S, 0.0, 1.0);
            fire = std::max(static_cast<uint32_t>(std::trunc(30.0 * o * dt)), static_cast<uint32_t>(std::trunc(4.0 * o)));
        }
        for (uint32_t k = 0; k < fire && sp.room(); ++k) {
            const auto u = sp.draws(7);
            DustParticle p = sp.born(h.normal);
            const glm::vec2 cs = heading(u[0]);
            p.offset = cs * (u[3] * w.spread);
            p.height = 0.5f + w.height * u[4];
            p.velocity = cs * (w.speed0 + w.speed1 * u[1]);
            p.vspeed = w.rise0 + w.rise1 * u[2];
            p.life = 0.5f + 0.9f * u[5];
            p.size = 1.8f + 2.6f * u[6];
            p.temp = FLAME;
            particles.push_back(p);
        }
        // At t = 75 s q is 0.5, so dt = 0.1 gives max(0, 1) = 1 smoke particle; from SMOKE_END_S
        // on q is 0 and none is added.
        const double q = t < SMOKE_END_S ? std::clamp(1.0 - t / SMOKE_FADE_S, 0.12, 1.0) : 0.0;
        uint32_t smoke =
            std::max(static_cast<uint32_t>(std::trunc(16.0 * q * dt)), static_cast<uint32_t>(std::trunc(3.0 * q)));
        if (burst) smoke += 40;
        for (uint32_t k = 0; k < smoke && sp.room(); ++k) {
            const auto u = sp.draws(6);
            DustParticle p = sp.born(h.normal);
            const glm::vec2 cs = heading(u[0]);
            p.offset = cs * (4.0f * u[1]);
            p.height = 1.0f + 3.0f * u[2];
            p.velocity = cs * 1.5f;
            p.vspeed = 3.0f + 4.0f * u[3];
            p.life = 2.5f + 3.5f * u[4];
            p.size = 2.5f + 3.5f * u[5];
            p.temp = SMOKE;
            particles.push_back(p);
        }
    }
}

void DustPool::instances(std::vector<DustInstance>& out, const DVec3& eye) const {
    out.clear();
    for (const DustParticle& p : particles) {
        // Summed in double and made relative to the eye before narrowing, because large float
        // coordinates are too coarse for small offsets and would make particles jitter.
        const DVec3 centre = p.dir * (R + p.ground + p.height) + p.e1 * static_cast<double>(p.offset.x) +
                             p.e2 * static_cast<double>(p.offset.y);
        // step_particles() keeps only age < life, so the fade stays above 0. The thresholds sit
        // halfway between the kind values. At half life a flame gets 0.425 and dust 0.25 × 0.42 =
        // 0.105.
        float a = 1.0f - p.age / p.life;
        if (p.temp > 0.5f) a *= 0.85f;
        else if (p.temp < -1.5f) a *= 0.2f;
        else if (p.temp < -0.5f) a *= 0.5f;
        else a = a * a * 0.42f;
        // The fractional part of 37 × life gives a tone that stays fixed while the particle lives:
        // life 1.5 gives 55.5 and so 0.5.
        const float phase = 37.0f * p.life - std::floor(37.0f * p.life);
        out.push_back({glm::vec4(glm::vec3(centre - eye), p.size), glm::vec4(a, phase, p.temp, 0.0f)});
    }
}

}  // namespace vesk::dust
