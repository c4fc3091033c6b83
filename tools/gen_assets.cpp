// Writes the run-time image assets that the repository does not carry: a procedural
// equirectangular colour map of the planet, `vesk_color.jpg` (the globe cannot start without
// one). Deterministic: the same file every time.
//
// Usage: vesk_gen_assets <assets folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "texture/image_codec.h"

namespace {

constexpr uint32_t WIDTH = 2048;
constexpr uint32_t HEIGHT = 1024;

uint32_t hash3(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    uint32_t h = seed ^ 0x9e3779b9u;
    for (int32_t v : {x, y, z}) {
        h ^= static_cast<uint32_t>(v) + 0x7f4a7c15u + (h << 6) + (h >> 2);
        h *= 0x85ebca6bu;
        h ^= h >> 13;
    }
    h *= 0xc2b2ae35u;
    return h ^ (h >> 16);
}

double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Value noise in 3-D, so the map has no seam at longitude 180° and no pinch at the poles.
double value_noise(double x, double y, double z, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
    const double tx = smooth(x - fx), ty = smooth(y - fy), tz = smooth(z - fz);
    auto corner = [&](int dx, int dy, int dz) {
        return static_cast<double>(hash3(ix + dx, iy + dy, iz + dz, seed) & 0xffffu) / 65535.0;
    };
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const double x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), tx), x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), tx);
    const double x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), tx), x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), tx);
    return lerp(lerp(x00, x10, ty), lerp(x01, x11, ty), tz);
}

double fbm(double x, double y, double z, uint32_t seed, int octaves) {
    double sum = 0.0, amp = 0.5, freq = 1.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * value_noise(x * freq, y * freq, z * freq, seed + static_cast<uint32_t>(i));
        amp *= 0.5;
        freq *= 2.03;
    }
    return sum;
}

uint8_t channel(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk_gen_assets <assets folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    vesk::texture::Rgba8Image img{WIDTH, HEIGHT, std::vector<uint8_t>(size_t{WIDTH} * HEIGHT * 4)};
    for (uint32_t row = 0; row < HEIGHT; ++row) {
        const double lat = std::numbers::pi / 2.0 - (row + 0.5) * std::numbers::pi / HEIGHT;
        for (uint32_t col = 0; col < WIDTH; ++col) {
            // Longitude runs from −180° at the left edge (u = atan2(x, z) / 2π + 0.5).
            const double lon = (col + 0.5) * 2.0 * std::numbers::pi / WIDTH - std::numbers::pi;
            const double x = std::cos(lat) * std::sin(lon), y = std::sin(lat), z = std::cos(lat) * std::cos(lon);
            const double albedo = fbm(x * 2.2, y * 2.2, z * 2.2, 11, 6);     // bright and dark regions
            const double detail = fbm(x * 24.0, y * 24.0, z * 24.0, 29, 4);  // fine mottling
            const double t = std::clamp((albedo - 0.32) / 0.36, 0.0, 1.0);
            // Dark basaltic plains to ochre dust.
            double r = 92.0 + t * 106.0, g = 58.0 + t * 62.0, b = 42.0 + t * 30.0;
            const double k = 0.82 + 0.36 * detail;
            r *= k, g *= k, b *= k;
            // Frost caps above about 78° of latitude, ragged by the noise.
            const double cap = std::clamp((std::abs(lat) * 180.0 / std::numbers::pi - 78.0 + 6.0 * (detail - 0.5)) / 4.0,
                                          0.0, 1.0);
            r += (236.0 - r) * cap, g += (230.0 - g) * cap, b += (222.0 - b) * cap;
            uint8_t* p = &img.pixels[(size_t{row} * WIDTH + col) * 4];
            p[0] = channel(r), p[1] = channel(g), p[2] = channel(b), p[3] = 255;
        }
    }
    const std::string path = (folder / "vesk_color.jpg").string();
    if (auto written = vesk::texture::write_image(path, img); !written) {
        std::fprintf(stderr, "vesk_gen_assets: %s\n", written.error().to_string().c_str());
        return 1;
    }
    std::fprintf(stderr, "vesk_gen_assets: wrote %s (%ux%u)\n", path.c_str(), WIDTH, HEIGHT);
    return 0;
}
