/*
 * Builds the three object renderers for the surface's format and sample count, and converts the
 * application's building state into the structure renderer's types. create stops at the first
 * failure and returns that error with the renderer's name added; release goes through them in the
 * reverse of creation order.
 */
#include "app/state/object_renderers.h"

namespace vesk::app {

Result<ObjectRenderers> ObjectRenderers::create(const gpu::Gpu& gpu, gpu::BindGroupLayout lamp_layout) {
    ObjectRenderers r;
    const gpu::TextureFormat format = gpu.config.format;
    auto u = units::UnitRenderer::create(gpu.device, lamp_layout, {format, gpu.sample_count});
    if (!u) return std::unexpected(u.error().context("unit renderer"));
    r.units = std::move(*u);
    auto h = hoppers::HopperRenderer::create(gpu.device, {format, gpu.sample_count});
    if (!h) return std::unexpected(h.error().context("hopper renderer"));
    r.hoppers = *h;
    auto s = structures::StructureRenderer::create(gpu.device, lamp_layout, {format, gpu.sample_count});
    if (!s) return std::unexpected(s.error().context("structure renderer"));
    r.structures = std::move(*s);
    return r;
}

void ObjectRenderers::release(const gpu::Device& device) {
    structures.release(device);
    hoppers.release(device);
    units.release(device);
}

std::vector<structures::BuildingOpenings> building_openings(std::span<const BuildingAnim> anims) {
    std::vector<structures::BuildingOpenings> out;
    out.reserve(anims.size());
    // No entry is skipped, because a dropped one would shift the openings of every building after
    // it.
    for (const BuildingAnim& a : anims)
        out.push_back({a.gate_open, a.gate2_open, a.load_port_open, a.unload_port_open});
    return out;
}

std::optional<structures::GhostBuilding> frame_ghost(bool build_mode, const std::optional<BuildGhost>& ghost) {
    // A ghost left over outside build mode is not drawn; an invalid one still is, with its flag
    // passed on.
    if (!build_mode || !ghost) return std::nullopt;
    return structures::GhostBuilding{ghost->building, ghost->valid};
}

}  // namespace vesk::app
