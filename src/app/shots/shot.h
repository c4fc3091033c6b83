#pragma once
// `vesk --shot <path>`: one still image of a menu screen (VESK_MENU) or of a freshly started,
// staged world, rendered offscreen and written to a file, inside the first resume; no frame
// runs and no simulation thread starts. The switches' parse rules are in app/shots/shot_switches.h.

#include <string>

#include <cstdint>
#include <optional>

#include "app/shots/shot_ground.h"
#include "core/result.h"
#include "gpu/layer.h"

namespace vesk {
struct AppState;
struct WorldSnapshot;
}

namespace vesk::app {

inline constexpr int SHOT_WARMUP_FRAMES = 90;
// Every renderer's dust and status-window clocks advance by this much per update of the shot.
inline constexpr float SHOT_FRAME_DT = 0.033f;
// The sky's time in a shot: a fixed second, so the stars twinkle the same in every shot.
inline constexpr float SHOT_SKY_TIME = 1.0f;

// Renders the shot and writes it; the error is the capture's.
Result<void> run_shot(AppState& s, const std::string& path);

// A world shot's scene, staged as the shot stages it (the switches, the camera, every renderer
// updated once), after `ticks` steps of the staged world; the snapshot the warm-up draws.
WorldSnapshot stage_world_shot(AppState& s, uint32_t ticks);
// One warm-up frame of a world shot into `target`: renderer updates, shadow and main passes,
// waiting for the device. `far_cap_drawn` is the globe cap the far shadow layer was last drawn
// from (none before the first frame): the layer is drawn again only for a new cap. The frame
// benchmark times these frames.
Result<void> shot_warmup_frame(AppState& s, const WorldSnapshot& snap, gpu::TextureView target,
                               std::optional<uint64_t>& far_cap_drawn);

// What the shot's warm-up frames carry from one to the next.
struct ShotWarmState {
    std::optional<uint64_t> far_cap_drawn{};  // as above
    ShotGround ground{};                      // the kept ground (app/shots/shot_ground.h)
};
// The same frame, the same picture, but the ground (globe, sky) is drawn only when its inputs
// changed since the frame that kept it; the other frames copy the kept ground back.
Result<void> shot_warmup_frame(AppState& s, const WorldSnapshot& snap, gpu::TextureView target, ShotWarmState& warm);

}  // namespace vesk::app
