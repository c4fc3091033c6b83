#pragma once
// The three object renderers (units, hoppers, structures) as the application holds them, and
// what the frame hands them from its own state: the building openings beside frame_buildings
// and the placement ghost.

#include <optional>
#include <span>
#include <vector>

#include "app/state/build_mode.h"
#include "app/state/building_anim.h"
#include "core/result.h"
#include "gpu/context.h"
#include "hoppers/render/hopper_renderer.h"
#include "structures/render/structure_renderer.h"
#include "units/render/unit_renderer.h"

namespace vesk::app {

struct ObjectRenderers {
    units::UnitRenderer units;
    hoppers::HopperRenderer hoppers;
    structures::StructureRenderer structures;

    // The surface's format and sample count; `lamp_layout` is group 1 of the unit and building
    // pipelines.
    static Result<ObjectRenderers> create(const gpu::Gpu& gpu, gpu::BindGroupLayout lamp_layout);
    void release(const gpu::Device& device);
};

// Gate and port openings of each frame building, same index.
std::vector<structures::BuildingOpenings> building_openings(std::span<const BuildingAnim> anims);

// The ghost the structure renderer draws, when build mode shows one.
std::optional<structures::GhostBuilding> frame_ghost(bool build_mode, const std::optional<BuildGhost>& ghost);

}  // namespace vesk::app
