#pragma once
// The shot's warm-up frames keep the ground they drew: the globe and the sky stand still
// through the warm-up, so a frame whose ground inputs match the kept ones copies the kept
// colour and depth back into its targets instead of shading them again, and then draws the
// rest of the world and the interface over them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

struct ShotGround {
    gpu::Texture colour{};  // like the colour target the main pass draws into
    gpu::Texture depth{};   // like the depth target
    std::vector<std::byte> inputs{};  // of the kept ground; empty while none is kept
    gpu::TextureView target{};        // the target the kept ground was drawn for
    uint64_t drawn = 0;   // frames that drew the ground
    uint64_t reused = 0;  // frames that copied it back

    void release(const gpu::Device& device);
};

// The main pass of a warm-up frame into `target` (the shot's single-sample target; with
// several samples the pass draws into the multisampled colour target and resolves into it).
// The ground is drawn again when its inputs changed (app/render/ground_inputs.h) or when
// `far_drawn` says the far shadow layer was drawn again this frame. The near layer, drawn in
// every frame it is on, is part of the inputs: its casters stand still (placed without the
// units' animation) until the shadow step uploads new ones, which the warm-up does not run.
Result<void> record_warm_main_pass(AppState& s, gpu::CommandEncoder& enc, gpu::TextureView target, bool far_drawn,
                                   ShotGround& ground);

}  // namespace vesk::app
