#pragma once
// The hopper cockpit overlay: a dark frame around the camera window with a header and its exit
// button, five camera tabs, the pitch box, horizon line, reticle and throttle scale over the
// picture, and a console of three panels (flight, manual control, engine); in the touch layout
// also the stick indicator, four hold buttons and the help button. Sizes follow
// m = min(W, H) alone.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "menu/ui_canvas.h"

namespace vesk::menu {

// A landing pad as the cockpit shows it: bearing in degrees and distance in metres.
struct PadFix {
    float bearing = 0.0f;
    double distance = 0.0;
};

struct CockpitInputs {
    float altitude = 0.0f;
    float speed = 0.0f;
    float climb = 0.0f;    // vertical speed, up positive
    float heading = 0.0f;  // degrees
    float fuel = 0.0f;     // fraction
    float throttle = 0.0f;
    float rcs = 0.0f;
    float pitch = 0.0f;    // radians, nose up positive
    std::optional<PadFix> pad;
    bool auto_horizon = false;
    bool touch_layout = false;
    // The left touch stick while held: its origin and the finger, in pixels.
    std::optional<std::pair<glm::vec2, glm::vec2>> stick;
    // Held touch buttons: vertical 1 up, −1 down; roll 1 right, −1 left.
    std::optional<std::pair<int8_t, int8_t>> hold;
    uint8_t view = 0;  // camera 0 nose, 1 right, 2 rear, 3 left, 4 down
};

struct CockpitLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f;
    float hdr = 0.0f, side = 0.0f, ln = 0.0f, mg = 0.0f, gap = 0.0f, pad = 0.0f, ind = 0.0f;
    float top = 0.0f, iw = 0.0f, tabh = 0.0f, tabw = 0.0f, exw = 0.0f, exh = 0.0f, pxh = 0.0f, pxc = 0.0f;
    float pw = 0.0f, py = 0.0f, ph = 0.0f;
    // Instruments.
    float box = 0.0f, bx = 0.0f, by = 0.0f, ln4 = 0.0f, L = 0.0f;
    float tw = 0.0f, th = 0.0f, tx = 0.0f, ty = 0.0f, pxp = 0.0f, bh = 0.0f;
    // Controls.
    float mx = 0.0f, mw = 0.0f, bb = 0.0f, bw = 0.0f, j = 0.0f, b = 0.0f, cm = 0.0f, hb = 0.0f;
    glm::vec2 C{0.0f};  // centre of the hold-button cross
};
CockpitLayout cockpit_layout(uint32_t width, uint32_t height);

inline constexpr const char* CAMERA_NAMES[5] = {"НОС", "ПРАВ", "КОРМА", "ЛЕВ", "НИЗ"};

// Texts of the instruments, exposed for their tests.
std::string pitch_readout(float pitch);
std::string attitude_word(float pitch);
Rgba pitch_colour(float pitch);
std::string heading_text(float heading);
// The pad row's value and unit; "—" and "НЕТ" without a pad.
std::pair<std::string, std::string> pad_texts(const std::optional<PadFix>& pad, float heading);
char pad_mark(float bearing, float heading);
std::string distance_text(double metres);
// Where the horizon line sits. On windows too low for its range (bounds crossed) it sits at
// top − 5·ln: a min of a max, never a library clamp, which is undefined then.
float horizon_y(const CockpitLayout& l, float pitch);

// Empties the canvas, draws the overlay and registers its controls.
void draw_hopper_cockpit(UiCanvas& c, uint32_t width, uint32_t height, const CockpitInputs& in);

}  // namespace vesk::menu
