#pragma once
// The view: the cameras, the view modes and their records, the keys, pointer and touch input
// that steer them, the selection frame and the spectator's director. One part of `AppState`.

#include <array>
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "app/state/director_feed.h"
#include "app/state/touch_gestures.h"
#include "app/state/view_mode.h"
#include "camera/camera.h"
#include "camera/camera_director.h"
#include "command/origin.h"
#include "input/pointer_gesture.h"

namespace vesk {

struct ViewState {
    // Cameras.
    Camera camera;
    Camera menu_camera;
    PanGrab pan;

    // View modes.
    ViewMode view_mode = ViewMode::Strategic;
    uint32_t avatar = 0;
    std::optional<CommandOrigin> cockpit;

    // Keyboard and mouse.
    HeldKeys held_keys;
    glm::vec2 look_delta{0.0f};
    glm::dvec2 cursor_pos{0.0};

    // Touch, the selection frame the overlay reads, the modes' records and the spectator's
    // director (app/frame/control_frame.cpp, app/hud/projections.cpp); the build-site grid and the order
    // lines are with the markers above.
    input::PointerDrag drag;  // the right-button frame
    TouchSticks touch;
    BuildTap build_tap;
    glm::vec2 list_touch_origin{0.0f};  // where the help-list touch began
    std::array<float, 4> selection_frame{};
    bool selection_frame_shown = false;
    CameraDirector director;
    app::SpectatorMemory spectator_memory;  // the AI smoke spectator's reports (app/state/director_feed.h)
    FirstPersonView fp;
    CockpitSession cockpit_session;
};

}  // namespace vesk
