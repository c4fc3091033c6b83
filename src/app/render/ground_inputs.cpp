#include "app/render/ground_inputs.h"

#include <span>
#include <type_traits>

#include "globe/globe_renderer.h"
#include "lights/night_lamps.h"
#include "shadow_map/shadow_map.h"
#include "sky/sky.h"

namespace vesk::app {
namespace {

// Plain values without padding only: every byte appended must be a value's.
template <class T>
void ground_inputs_put(std::vector<std::byte>& out, const T& v) {
    static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>);
    const auto b = std::as_bytes(std::span(&v, 1));
    // GCC 12 at -O2 reports the inlined copy of a range appended to an empty vector as writing
    // into a region of size 0 (a known false report of that version: the insert allocates first).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    out.insert(out.end(), b.begin(), b.end());
#pragma GCC diagnostic pop
}

void ground_inputs_put_floats(std::vector<std::byte>& out, std::span<const std::byte> b) {
    out.insert(out.end(), b.begin(), b.end());
}

void ground_inputs_put_switches(std::vector<std::byte>& out, const globe::ShaderSwitches& w) {
    for (bool on : {w.near_shadow, w.near_pcf, w.far_shadow, w.far_pcf, w.window, w.micro, w.detail, w.baked,
                    w.nobake, w.middle, w.far_layer, w.grain, w.near_light})
        ground_inputs_put(out, uint8_t(on));
    ground_inputs_put(out, w.octaves);
}

}  // namespace

std::vector<std::byte> ground_inputs(const AppState& s) {
    std::vector<std::byte> out;
    ground_inputs_put(out, uint8_t(s.globe ? 1 : 0));
    if (s.globe) {
        const globe::GlobeRenderer& g = *s.globe;
        ground_inputs_put(out, uint8_t(g.globals.written ? 1 : 0));
        // The blocks are floats alone (their sizes are asserted with them): no padding.
        if (g.globals.written) ground_inputs_put_floats(out, std::as_bytes(std::span(&*g.globals.written, 1)));
        ground_inputs_put_switches(out, g.wanted);
        ground_inputs_put(out, uint8_t(g.general_shader ? 1 : 0));
        ground_inputs_put(out, g.caps.installs());
        ground_inputs_put(out, g.cap_uploads);
        ground_inputs_put(out, g.index_count);
        ground_inputs_put(out, g.vertex_count);
        ground_inputs_put(out, g.images_version);
        ground_inputs_put(out, g.bind_group.id);
    }
    ground_inputs_put(out, uint8_t(s.lamps ? 1 : 0));
    if (s.lamps) {
        ground_inputs_put(out, uint64_t(s.lamps->frame.lamps.size()));
        ground_inputs_put_floats(out, std::as_bytes(std::span(s.lamps->frame.lamps)));
        ground_inputs_put(out, s.lamps->bind_group.id);
    }
    ground_inputs_put(out, uint8_t(s.sky ? 1 : 0));
    if (s.sky) {
        ground_inputs_put_floats(out, std::as_bytes(std::span(&s.sky->written, 1)));
        ground_inputs_put(out, s.sky->bind_group.id);
    }
    ground_inputs_put(out, uint8_t(s.shadows ? 1 : 0));
    if (s.shadows) {
        // The near layer is cleared and drawn again every frame it is on, from the casters its
        // last upload wrote (placed without animation) and its matrix.
        const shadow_map::ShadowMap& m = *s.shadows;
        ground_inputs_put(out, uint8_t(m.cascades.near_active ? 1 : 0));
        ground_inputs_put(out, uint8_t(m.cascades.far_active ? 1 : 0));
        ground_inputs_put_floats(out, std::as_bytes(std::span(&m.cascades.near_view_proj, 1)));
        ground_inputs_put_floats(out, std::as_bytes(std::span(&m.cascades.far_view_proj, 1)));
        ground_inputs_put_floats(out, std::as_bytes(std::span(&m.cap_offset, 1)));
        ground_inputs_put(out, m.units_drawn);
        ground_inputs_put(out, m.boxes_drawn);
        ground_inputs_put(out, m.terrain_index_count);
        ground_inputs_put(out, uint64_t(m.casters.units.size()));
        ground_inputs_put_floats(out, std::as_bytes(std::span(m.casters.units)));
        ground_inputs_put(out, uint64_t(m.casters.boxes.size()));
        ground_inputs_put_floats(out, std::as_bytes(std::span(m.casters.boxes)));
    }
    ground_inputs_put(out, s.gpu.depth_target.view.id);
    ground_inputs_put(out, s.gpu.msaa_target.view.id);
    ground_inputs_put(out, s.gpu.sample_count);
    ground_inputs_put(out, s.gpu.config.width);
    ground_inputs_put(out, s.gpu.config.height);
    return out;
}

}  // namespace vesk::app
