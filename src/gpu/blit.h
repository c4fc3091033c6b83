#pragma once
// Scales the scene image ("scene-color") up to the window in the frame's blit pass: one
// full-screen triangle, one bilinear sample per window pixel, the image's top row at the top.

#include "core/result.h"
#include "gpu/context.h"

namespace vesk::gpu {

struct Blit {
    RenderPipeline pipeline{};  // "blit-pipe"
    BindGroupLayout layout{};   // "blit-bgl"
    Sampler sampler{};          // "blit-smp"
    BindGroup bind_group{};     // "blit-bg" over the current "scene-color" view

    static Result<Blit> create(const Gpu& gpu);
    // Replaces "blit-bg" after the scene targets changed; the old group is released.
    Result<void> rebuild_bind_group(const Gpu& gpu);
    void draw(RenderPass& pass) const;
    void release(const Device& device);
};

}  // namespace vesk::gpu
