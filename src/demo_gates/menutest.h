#pragma once
// MENUTEST: one menu control clicked where it is drawn, as a user would, and its effect checked
// in the same frame; one result line, then the process ends.

#include <cstdint>
#include <optional>
#include <string>

#include "command/ui_button.h"
#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

// What the check reads of the menus, the settings and the renderer.
struct MenuReadings {
    bool playing = false;  // the playing flag
    bool quit = false;
    bool storage_question_open = false;
    uint8_t files_access = 2;  // refused 0, granted 1, not asked yet 2
    uint8_t render_scale = 0;  // the setting, percent; 0 automatic
    float scene_scale = 1.0f;  // the scale the scene renders at now
    bool adaptive_scale = false;
    uint8_t pan_inertia = 0;  // the setting, percent
    double camera_inertia = 0.0;
};

// The menu side the run prepares and reads; the game's is the application.
struct MenuHost {
    virtual ~MenuHost() = default;
    virtual MenuReadings read() = 0;
    // Opens the settings screen on the tab (0 general, 2 controls).
    virtual void open_settings(uint8_t tab) = 0;
};

// "MENUTEST инерция: было {}% → стало {}% (камера {:.2}), ожидалось {}%"; `first` is the
// setting after the first click.
std::string inertia_line(uint8_t first, uint8_t now, double camera, uint8_t expected);

// Runs at the end of every menu frame; nothing without a target.
void menutest_step(MenuTestGate& g, std::optional<UiButton> target, GatePort& port, MenuHost& host);

}  // namespace vesk::demo_gates
