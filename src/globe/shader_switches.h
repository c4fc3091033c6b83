#pragma once
// Which optional blocks of the globe shader a state of the uniform block can reach. A variant of
// the shader compiled with the others left out shades as the general shader does: a block is
// left out only where its own test in the shader is false for every fragment.

#include <array>
#include <compare>
#include <cstdint>
#include <string>

#include "globe/globals.h"

namespace vesk::globe {

// Bump octaves by cell size in metres; bit k of `ShaderSwitches::octaves` is cell k.
inline constexpr std::array<double, 9> OCTAVE_CELLS{0.09375, 0.375, 1.5, 6.0, 24.0, 96.0, 384.0, 1536.0, 6144.0};

struct ShaderSwitches {
    bool near_shadow = true;
    bool near_pcf = true;
    bool far_shadow = true;
    bool far_pcf = true;
    bool window = true;
    bool micro = true;
    bool detail = true;  // closeness above 0.001: bump and albedo layers
    bool baked = true;   // the bump volumes (no VESK_NOBAKE)
    bool nobake = true;  // the procedural fine octaves (VESK_NOBAKE)
    uint32_t octaves = 0x1FF;
    bool middle = true;
    bool far_layer = true;
    bool grain = true;
    bool near_light = true;  // the darker terminator near the ground

    auto operator<=>(const ShaderSwitches&) const = default;
};

// Every block on: the general shader.
inline constexpr ShaderSwitches ALL_SWITCHES{};

// The blocks this block can reach. Weights computed from metres per pixel count as on when they
// are within half their threshold, so a rounding difference never leaves out a live block.
ShaderSwitches shader_switches(const Globals& g);

// The #define lines that select a variant (empty for the general shader).
std::string switch_defines(const ShaderSwitches& s);

}  // namespace vesk::globe
