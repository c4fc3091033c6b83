#pragma once
// The settings screen НАСТРОЙКИ: four tabs whose rows a column layout fits between the title
// and the back button, and its two row widgets, the fitted label button and the stepper.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::menu {

struct PackChoice {
    std::string_view path;
    bool chosen = false;
};

struct SettingsView {
    uint8_t quality = 0;  // 0 legacy, else map pack
    std::string_view pack_status{};
    std::span<const PackChoice> packs{};
    bool grant_access = false;
    bool vsync = false;
    uint8_t tab = 0;  // above 3: the display rows with no tab selected
    uint32_t longpress_ms = 350;
    uint8_t pan_inertia_near = 0;
    uint8_t music_vol = 0, wind_vol = 0, steps_vol = 0, fx_vol = 0;
    bool tilt_buildings = false;
    uint8_t shadows = 2;
    uint8_t render_scale = 0;
};

struct PlacedItem {
    float top = 0.0f;
    float h = 0.0f;
};

struct SettingsLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f, s = 1.0f;
    float pad = 0.0f, rowh = 0.0f, tp = 0.0f, px = 0.0f, ep = 0.0f;
    float IW = 0.0f, CW = 0.0f, cx = 0.0f, x0 = 0.0f, tw = 0.0f;
    float F = 0.0f;  // fixed items' gaps and heights
    float A = 0.0f;  // height available
    float k = 1.0f;  // shrink factor of the fixed items
    // Title, tab bar, the tab's rows, the spacer, the back button.
    std::vector<PlacedItem> items;
};
SettingsLayout settings_layout(uint32_t width, uint32_t height, float ui_scale, const SettingsView& v);

// The explanation under the shadow choice and under the frame-size stepper.
std::string_view shadow_note(uint8_t shadows);
std::string_view resolution_note(uint8_t render_scale);

// The label of a pack folder button: "…" and the last c − 1 characters when longer than c.
std::string pack_label(std::string_view path, float w, float h);

// A standard button whose label shrinks into 82 % of the box; white press highlight.
void draw_label_button(UiCanvas& c, float x, float y, float w, float h, std::string_view label, UiButton id,
                       const Rgba& border, const Rgba& text, const Rgba& shadow, float alpha);
// "{label}: {value}" centred on cx and under it a minus square, a level bar and a plus square.
void draw_stepper(UiCanvas& c, float cx, float y, float w, float b, std::string_view label, std::string_view value,
                  float fraction, UiButton minus, UiButton plus, const Rgba& fill, const Rgba& border,
                  const Rgba& shadow, float p, float alpha);

void draw_settings(UiCanvas& c, uint32_t width, uint32_t height, float t, const SettingsView& v);

}  // namespace vesk::menu
