/*
 * Runs the menu gate at its place in the frame, through the port and a small host object. The host
 * lets the machine read menu state and settings and open the settings screen directly.
 */
#include "app/gates/menutest_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/menutest.h"
#include "settings/settings.h"

namespace vesk::app {
namespace {

// Holds a reference to the application, so each read sees the current state, including whatever
// the machine changed earlier in the same step.
struct AppMenuHost final : demo_gates::MenuHost {
    AppState& app;
    explicit AppMenuHost(AppState& a) : app(a) {}

    demo_gates::MenuReadings read() override {
        demo_gates::MenuReadings r;
        r.playing = app.playing;
        r.quit = app.quit;
        r.storage_question_open = app.storage_question_open;
        r.files_access = settings::files_access();
        // The stored setting is read next to the value in use, here and for the pan inertia below,
        // so the machine can tell whether a change has reached the renderer or the camera.
        r.render_scale = app.settings.render_scale;
        r.scene_scale = app.gpu.render_scale;
        r.adaptive_scale = app.adaptive_scale;
        r.pan_inertia = app.settings.pan_inertia_near;
        r.camera_inertia = app.camera.pan_inertia_near;
        return r;
    }
    void open_settings(uint8_t tab) override {
        app.settings_open = true;
        app.settings_screen.tab = tab;
    }
};

}  // namespace

void menutest_frame_step(AppState& app) {
    AppGatePort port{app};
    AppMenuHost host{app};
    demo_gates::menutest_step(app.gates->menu, app.menu_test_button, port, host);
}

}  // namespace vesk::app
