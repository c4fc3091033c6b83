#pragma once
// The particle pool of the engine dust: regolith blown up by hopper engines, the engines'
// flame, fire and smoke of wrecks, dust over building sites, smoke over working factories and
// vapour over fuel plants. At most 512 live particles; each frame ages and moves them, spawns
// new ones from the emitters, and turns the survivors into billboard instances.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "geo/sphere.h"
#include "simulation/snapshot.h"
#include "terrain/terrain.h"

namespace vesk::dust {

inline constexpr size_t POOL_SIZE = 512;
inline constexpr uint32_t RNG_SEED = 0x12345678u;
inline constexpr float MAX_DT = 0.1f;

// Kinds of particle, stored as `temp`.
inline constexpr float FLAME = 1.0f;
inline constexpr float DUST = 0.0f;
inline constexpr float SMOKE = -1.0f;
inline constexpr float VAPOUR = -2.0f;

struct DustParticle {
    DVec3 dir{0.0, 1.0, 0.0};
    DVec3 e1{1.0, 0.0, 0.0};
    DVec3 e2{0.0, 0.0, 1.0};
    double ground = 0.0;
    glm::vec2 offset{0.0f};
    float height = 0.0f;
    glm::vec2 velocity{0.0f};
    float vspeed = 0.0f;
    float age = 0.0f;
    float life = 1.0f;
    float size = 1.0f;
    float temp = DUST;
};

// Centre (camera-relative) and half-size; alpha, tone phase and kind.
struct DustInstance {
    glm::vec4 pos_size{0.0f};
    glm::vec4 misc{0.0f};
};
static_assert(sizeof(DustInstance) == 32);

// 32-bit xorshift (13, 17, 5).
struct Xorshift {
    uint32_t state = RNG_SEED;
    uint32_t next();
    // The low 24 bits of a draw over 2^24.
    float unit();
};

// Ages and moves the particles; dead ones are removed, the others keep their order.
void step_particles(std::vector<DustParticle>& particles, float dt);

struct DustPool {
    std::vector<DustParticle> particles;
    Xorshift rng;
    float steam = 1.0f;  // factor of the building emitters

    // One frame: dt clamped to 0..0.1 s, ageing, then the emitters in order (engine dust, buildings
    // within 1,200 m of the focus, flames, each wreck's fire and smoke).
    void advance(const WorldSnapshot& snap, const Terrain& terrain, const DVec3& focus, float dt);
    // One instance per live particle, in pool order.
    void instances(std::vector<DustInstance>& out, const DVec3& eye) const;
};

// VESK_NOSTEAM set to anything (empty included) silences the buildings.
float steam_factor();

}  // namespace vesk::dust
