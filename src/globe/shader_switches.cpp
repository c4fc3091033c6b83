/*
 * Turns the globe's uniform values into a set of switches, and that set into the preprocessor
 * lines for a shader variant. Plain tests on the uniforms decide the shadow and window switches,
 * while smoothstep weights over metres per pixel decide the bump octaves and surface layers. Both
 * functions are pure, so equal uniforms give equal text.
 */
#include "globe/shader_switches.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace vesk::globe {
namespace {

// The shader's step_between in double precision.
double step_between(double e0, double e1, double x) {
    // The clamp holds the result at 0 below e0 and at 1 above e1; e0 and e1 must differ.
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

ShaderSwitches shader_switches(const Globals& g) {
    const float c = g.params.x;
    const double px = g.params.y;
    ShaderSwitches s;
    s.near_shadow = std::abs(g.shadow_p.x) > 0.001f;
    s.near_pcf = s.near_shadow && g.shadow_p.y > 0.0f;
    s.far_shadow = std::abs(g.terrain_p.x) > 0.001f;
    s.far_pcf = s.far_shadow && g.terrain_p.y > 0.0f;
    s.window = g.win_p.x > 0.001f;
    s.micro = s.window && g.win_p.y > 0.001f && c > 0.001f;
    s.detail = c > 0.001f;
    s.baked = s.detail && g.params.z < 0.5f;
    // Written as a negation so that exactly one of baked and nobake is on while detail is on, even
    // if params.z is NaN.
    s.nobake = s.detail && !(g.params.z < 0.5f);
    s.octaves = 0;
    // With px = 2 the 6 m cell spans 3 pixels: t = 0.6 and the weight is 0.648, so bit 3 is set.
    // Cells up to 1.5 m span under 1.5 pixels and weigh 0, which gives 0x1F8. The 1e-6 floor
    // avoids dividing by zero.
    if (s.detail)
        for (size_t k = 0; k < OCTAVE_CELLS.size(); ++k)
            if (step_between(1.5, 4.0, OCTAVE_CELLS[k] / std::max(px, 1e-6)) > 0.002) s.octaves |= 1u << k;
    const bool layers = s.detail && g.win_p.w <= 0.5f;
    const double near_ground = (1.0 - step_between(1.0, 5.0, px)) * c;
    s.middle = layers && near_ground > 0.0015;
    s.far_layer = layers && step_between(0.4, 2.0, px) * c > 0.0015;
    s.grain = layers && (1.0 - step_between(0.10, 0.42, px)) * c > 0.0015;
    // Does not depend on layers, so it can stay on when win_p.w turns the three surface layers
    // off.
    s.near_light = near_ground > 0.0015;
    return s;
}

std::string switch_defines(const ShaderSwitches& s) {
    if (s == ALL_SWITCHES) return {};
    auto b = [](bool on) { return on ? 1 : 0; };
    return fmt::format(
        "#define SW_NEAR_SHADOW {}\n#define SW_NEAR_PCF {}\n#define SW_FAR_SHADOW {}\n#define SW_FAR_PCF {}\n"
        "#define SW_WINDOW {}\n#define SW_MICRO {}\n#define SW_DETAIL {}\n#define SW_BAKED {}\n#define SW_NOBAKE {}\n"
        "#define SW_OCTAVES {}\n#define SW_MIDDLE {}\n#define SW_FAR_LAYER {}\n#define SW_GRAIN {}\n"
        "#define SW_NEAR_LIGHT {}\n",
        b(s.near_shadow), b(s.near_pcf), b(s.far_shadow), b(s.far_pcf), b(s.window), b(s.micro), b(s.detail),
        b(s.baked), b(s.nobake), s.octaves, b(s.middle), b(s.far_layer), b(s.grain), b(s.near_light));
}

}  // namespace vesk::globe
