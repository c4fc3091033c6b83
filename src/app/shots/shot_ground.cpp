/*
 * Saves a ground layer after it is drawn once and restores it by texture copies while nothing it
 * depends on has changed. record_warm_main_pass compares the current input bytes and target with
 * those held in ShotGround, then either copies the kept pair in or runs the ground pass and copies
 * the result out. Both branches end in main_pass_on_ground, which draws over what they left in the
 * live targets. ShotGround holds its texture handles between frames until release is called with
 * the device.
 */
#include "app/shots/shot_ground.h"

#include "app/app_state.h"
#include "app/render/ground_inputs.h"
#include "shadow_map/shadow_map.h"

namespace vesk::app {
namespace {

// Needed in both directions: CopyDst when a fresh ground is saved, CopySrc when it is put back.
constexpr gpu::TextureUsage SHOT_GROUND_USAGE = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst;

// A copy texture like `like` (size, format, samples), kept when the one held already is.
Result<void> shot_ground_keep_like(const gpu::Device& device, gpu::Texture like, gpu::Texture& kept,
                                   const char* label) {
    auto want = device.texture_desc(like);
    if (!want) return std::unexpected(want.error());
    if (kept) {
        auto have = device.texture_desc(kept);
        if (have && have->size.width == want->size.width && have->size.height == want->size.height &&
            have->format == want->format && have->sample_count == want->sample_count)
            return {};
    }
    device.release(kept);
    // Cleared before the creation, so that a failure below leaves no released handle for a later
    // call to compare or release.
    kept = {};
    auto tex = device.create_texture({.label = label,
                                      .size = want->size,
                                      .mip_level_count = 1,
                                      .sample_count = want->sample_count,
                                      .format = want->format,
                                      .usage = SHOT_GROUND_USAGE});
    if (!tex) return std::unexpected(tex.error());
    kept = *tex;
    return {};
}

void shot_ground_copy(gpu::CommandEncoder& enc, const gpu::Device& device, gpu::Texture from, gpu::Texture to) {
    const auto desc = device.texture_desc(from);
    const gpu::Extent3d size = desc ? gpu::Extent3d{desc->size.width, desc->size.height, 1} : gpu::Extent3d{};
    enc.copy_texture_to_texture({.texture = from}, {.texture = to}, size);
}

}  // namespace

void ShotGround::release(const gpu::Device& device) {
    device.release(colour);
    device.release(depth);
    *this = ShotGround{};
}

Result<void> record_warm_main_pass(AppState& s, gpu::CommandEncoder& enc, gpu::TextureView target, bool far_drawn,
                                   ShotGround& ground) {
    const bool msaa = s.gpu.sample_count > 1;
    // With several samples the ground is kept multisampled, before any resolve, so the restored
    // targets can still take the rest of the pass.
    const gpu::TextureView colour_view = msaa ? s.gpu.msaa_target.view : target;
    const gpu::TextureView resolve = msaa ? target : gpu::TextureView{};
    const gpu::Device& device = s.gpu.device;
    const gpu::Texture colour = device.view_texture(colour_view);
    const gpu::Texture depth = device.view_texture(s.gpu.depth_target.view);
    std::vector<std::byte> inputs = ground_inputs(s);
    const bool same = !far_drawn && !ground.inputs.empty() && ground.inputs == inputs && ground.target == target;
    if (same) {
        shot_ground_copy(enc, device, ground.colour, colour);
        shot_ground_copy(enc, device, ground.depth, depth);
        ++ground.reused;
    } else {
        // Emptied before the steps that can fail: after an early return the next frame finds no
        // kept ground and draws it again instead of copying textures that may not match.
        ground.inputs.clear();
        VESK_TRY(shot_ground_keep_like(device, colour, ground.colour, "shot-ground-colour"));
        VESK_TRY(shot_ground_keep_like(device, depth, ground.depth, "shot-ground-depth"));
        s.ground_pass(enc, colour_view);
        // The copies belong between the two passes; after main_pass_on_ground the targets would
        // also hold the world and the interface.
        shot_ground_copy(enc, device, colour, ground.colour);
        shot_ground_copy(enc, device, depth, ground.depth);
        ground.inputs = std::move(inputs);
        ground.target = target;
        ++ground.drawn;
    }
    s.main_pass_on_ground(enc, colour_view, resolve);
    return {};
}

}  // namespace vesk::app
