#include "globe/normal_volume.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/common.hpp>

#include "core/log.h"

namespace vesk::globe {
namespace {

float fract(float x) { return x - std::floor(x); }

int32_t wrap(int32_t v, int32_t period) {
    int32_t r = v % period;
    return r < 0 ? r + period : r;
}

// The eight corner values of a lattice cell, named by their offsets in x, y and z.
struct Corners {
    float c000, c100, c010, c001, c110, c101, c011, c111;
};

// The value-noise gradient inside one cell from its corners and the fade weights u and du.
glm::vec3 corner_gradient(const Corners& c, const glm::vec3& u, const glm::vec3& du) {
    float k1 = c.c100 - c.c000;
    float k2 = c.c010 - c.c000;
    float k3 = c.c001 - c.c000;
    float k4 = c.c000 - c.c100 - c.c010 + c.c110;
    float k5 = c.c000 - c.c100 - c.c001 + c.c101;
    float k6 = c.c000 - c.c010 - c.c001 + c.c011;
    float k7 = c.c111 - c.c011 - c.c101 - c.c110 + c.c100 + c.c010 + c.c001 - c.c000;
    return {du.x * (k1 + k4 * u.y + k5 * u.z + k7 * u.y * u.z), du.y * (k2 + k4 * u.x + k6 * u.z + k7 * u.x * u.z),
            du.z * (k3 + k5 * u.x + k6 * u.y + k7 * u.x * u.y)};
}

// The value-noise gradient of one octave at p.
glm::vec3 octave_gradient(const glm::vec3& p, const NoiseOctave& o) {
    glm::vec3 q = p * o.frequency;
    glm::vec3 i = glm::floor(q);
    glm::vec3 f = q - i;
    glm::vec3 u = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
    glm::vec3 du = 30.0f * f * f * (f - 1.0f) * (f - 1.0f);
    auto corner = [&](int X, int Y, int Z) {
        return hash13(glm::vec3(float(wrap(int32_t(i.x) + X, o.period)), float(wrap(int32_t(i.y) + Y, o.period)),
                                float(wrap(int32_t(i.z) + Z, o.period)) + o.z_offset));
    };
    return corner_gradient({corner(0, 0, 0), corner(1, 0, 0), corner(0, 1, 0), corner(0, 0, 1), corner(1, 1, 0),
                            corner(1, 0, 1), corner(0, 1, 1), corner(1, 1, 1)},
                           u, du);
}

}  // namespace

float hash13(const glm::vec3& p) {
    glm::vec3 q(17.0f * fract((p.x + 0.5f) * 0.1031f), 17.0f * fract((p.y + 0.5f) * 0.1031f),
                17.0f * fract((p.z + 0.5f) * 0.1031f));
    return fract(q.x * q.y * q.z * (q.x + q.y + q.z));
}

std::array<NoiseOctave, 2> volume_octaves(double cell_a_m, double cell_b_m, double tile_m) {
    auto octave = [&](double cell, float offset) {
        auto f = static_cast<float>(tile_m / cell);
        return NoiseOctave{static_cast<int32_t>(std::lround(f)), f, offset};
    };
    return {octave(cell_a_m, 0.0f), octave(cell_b_m, 57.0f)};
}

glm::vec3 volume_gradient(const glm::vec3& p, const std::array<NoiseOctave, 2>& octaves) {
    return octave_gradient(p, octaves[0]) + octave_gradient(p, octaves[1]);
}

uint8_t pack_component(float g) {
    float v = std::clamp(g * 0.14705883f + 0.5f, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint8_t>(std::round(v));
}

namespace {

// One axis of an octave at one texel coordinate: its lattice cell and the fade weights, the
// same per-component arithmetic as octave_gradient.
struct AxisWeights {
    int32_t cell;
    float u, du;
};

std::vector<AxisWeights> axis_weights(const NoiseOctave& o) {
    std::vector<AxisWeights> out(VOLUME_SIDE);
    for (uint32_t t = 0; t < VOLUME_SIDE; ++t) {
        float q = float(t) * 0.0078125f * o.frequency;
        float i = std::floor(q);
        float f = q - i;
        out[t] = {int32_t(i), f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f), 30.0f * f * f * (f - 1.0f) * (f - 1.0f)};
    }
    return out;
}

// The octave's gradient at every texel, summed into `sum`. The corner hashes depend only on the
// wrapped lattice point, so each is computed once into a table of the period's cube (the texels
// ask for 16.8 million corners of at most 64³ points); the result is octave_gradient's bit for bit.
// A lattice finer than the texels (no such octave is baked) hashes each corner as it is asked for.
void add_octave_gradients(const NoiseOctave& o, bool first, std::vector<glm::vec3>& sum) {
    const int32_t period = o.period;
    const std::vector<AxisWeights> w = axis_weights(o);
    const bool table = period > 0 && period <= int32_t(VOLUME_SIDE);
    std::vector<float> lattice(table ? size_t(period) * period * period : 0);
    for (int32_t z = 0; table && z < period; ++z)
        for (int32_t y = 0; y < period; ++y)
            for (int32_t x = 0; x < period; ++x)
                lattice[(size_t(z) * period + y) * period + x] = hash13(glm::vec3(float(x), float(y), float(z) + o.z_offset));
    auto corner = [&](int32_t x, int32_t y, int32_t z) {
        int32_t a = wrap(x, period), b = wrap(y, period), c = wrap(z, period);
        if (!table) return hash13(glm::vec3(float(a), float(b), float(c) + o.z_offset));
        return lattice[(size_t(c) * period + b) * period + a];
    };
    size_t at = 0;
    for (uint32_t tz = 0; tz < VOLUME_SIDE; ++tz)
        for (uint32_t ty = 0; ty < VOLUME_SIDE; ++ty)
            for (uint32_t tx = 0; tx < VOLUME_SIDE; ++tx, ++at) {
                const AxisWeights& X = w[tx];
                const AxisWeights& Y = w[ty];
                const AxisWeights& Z = w[tz];
                const int32_t x = X.cell, y = Y.cell, z = Z.cell;
                const glm::vec3 g = corner_gradient(
                    {corner(x, y, z), corner(x + 1, y, z), corner(x, y + 1, z), corner(x, y, z + 1), corner(x + 1, y + 1, z),
                     corner(x + 1, y, z + 1), corner(x, y + 1, z + 1), corner(x + 1, y + 1, z + 1)},
                    glm::vec3(X.u, Y.u, Z.u), glm::vec3(X.du, Y.du, Z.du));
                sum[at] = first ? g : sum[at] + g;
            }
}

}  // namespace

BakedVolume bake_volume_texels(const std::array<NoiseOctave, 2>& octaves) {
    const size_t texels = size_t(VOLUME_SIDE) * VOLUME_SIDE * VOLUME_SIDE;
    // The first octave's gradient plus the second's, in that order, as volume_gradient adds them.
    std::vector<glm::vec3> gradient(texels);
    add_octave_gradients(octaves[0], true, gradient);
    add_octave_gradients(octaves[1], false, gradient);
    BakedVolume out;
    std::vector<uint8_t> level0(texels * 4);
    size_t at = 0;
    for (const glm::vec3& g : gradient) {
        out.max_component = std::max({out.max_component, std::abs(g.x), std::abs(g.y), std::abs(g.z)});
        level0[at++] = pack_component(g.x);
        level0[at++] = pack_component(g.y);
        level0[at++] = pack_component(g.z);
        level0[at++] = 255;
    }
    out.levels.push_back(std::move(level0));
    for (uint32_t k = 1; k < VOLUME_LEVELS; ++k) out.levels.push_back(downsample_volume(out.levels.back(), VOLUME_SIDE >> (k - 1)));
    return out;
}

std::vector<uint8_t> downsample_volume(const std::vector<uint8_t>& level, uint32_t side) {
    const uint32_t half = std::max(side / 2, 1u);
    std::vector<uint8_t> out(size_t(half) * half * half * 4);
    auto at = [&](uint32_t x, uint32_t y, uint32_t z) { return ((size_t(z) * side + y) * side + x) * 4; };
    size_t o = 0;
    for (uint32_t z = 0; z < half; ++z)
        for (uint32_t y = 0; y < half; ++y)
            for (uint32_t x = 0; x < half; ++x)
                for (uint32_t ch = 0; ch < 4; ++ch) {
                    uint32_t sum = 0;
                    for (uint32_t dz = 0; dz < 2; ++dz)
                        for (uint32_t dy = 0; dy < 2; ++dy)
                            for (uint32_t dx = 0; dx < 2; ++dx) sum += level[at(2 * x + dx, 2 * y + dy, 2 * z + dz) + ch];
                    out[o++] = static_cast<uint8_t>(sum >> 3);
                }
    return out;
}

std::optional<std::string> clip_warning(float max_component) {
    if (!(max_component > VOLUME_SCALE)) return std::nullopt;
    return fmt::format("bake_normal_volume: max|g|={:.4f} > scale={} — градиент клипован!", max_component, VOLUME_SCALE);
}

std::string bake_log_line(double elapsed_ms) {
    return fmt::format("нормал-объёмы бампа запечены: A {}³ + B {}³ за {:.0f} мс", VOLUME_SIDE, VOLUME_SIDE, elapsed_ms);
}

namespace {

// The texels depend only on the cells and the tile: a process bakes each volume once, however
// many devices it makes (a new game's state, or every test that builds one).
std::shared_ptr<const BakedVolume> baked_texels(double cell_a_m, double cell_b_m, double tile_m) {
    static std::mutex mutex;
    static std::map<std::tuple<double, double, double>, std::shared_ptr<const BakedVolume>> done;
    std::lock_guard lock(mutex);
    auto& slot = done[{cell_a_m, cell_b_m, tile_m}];
    if (!slot) slot = std::make_shared<const BakedVolume>(bake_volume_texels(volume_octaves(cell_a_m, cell_b_m, tile_m)));
    return slot;
}

}  // namespace

Result<gpu::Texture> bake_normal_volume(const gpu::Device& device, const gpu::Queue& queue, const std::string& label,
                                        double cell_a_m, double cell_b_m, double tile_m) {
    auto tex = device.create_texture({.label = label,
                                      .size = {VOLUME_SIDE, VOLUME_SIDE, VOLUME_SIDE},
                                      .mip_level_count = VOLUME_LEVELS,
                                      .dimension = gpu::TextureDimension::D3,
                                      .format = gpu::TextureFormat::Rgba8Unorm,
                                      .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
    VESK_TRY(tex);
    const BakedVolume& baked = *baked_texels(cell_a_m, cell_b_m, tile_m);
    if (auto warning = clip_warning(baked.max_component)) log::target("vesk::globe").warn("{}", *warning);
    for (uint32_t k = 0; k < VOLUME_LEVELS; ++k) {
        uint32_t side = VOLUME_SIDE >> k;
        auto written = queue.write_texture({.texture = *tex, .mip_level = k},
                                           std::as_bytes(std::span(baked.levels[k])),
                                           {.bytes_per_row = 4 * side, .rows_per_image = side}, {side, side, side});
        if (!written) {
            device.release(*tex);
            return std::unexpected(written.error().context(fmt::format("bump volume '{}' level {}", label, k)));
        }
    }
    return *tex;
}

}  // namespace vesk::globe
