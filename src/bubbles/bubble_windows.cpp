/*
 * Per-unit timers decide which status windows exist and how opaque they are, and each step
 * rebuilds the instance list from them. Timers run on for units that are out of view, so a window
 * seen on approach has the right age. Texts come from an atlas with one row band per status code,
 * and the code stored in an instance selects its band.
 */
#include "bubbles/bubble_windows.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "menu/font.h"
#include "menu/utf8.h"
#include "simulation/status.h"

namespace vesk::bubbles {
namespace {

constexpr float FADE_IN_S = 0.18f;
constexpr float HOLD_S = 0.35f;
constexpr float FADE_OUT_S = 0.3f;
// This equals HOLD_S + FADE_OUT_S, so a window is dropped just as its fade reaches zero.
constexpr float GONE_S = 0.65f;
constexpr double ANCHOR_LIFT_M = 1.9;

// Eases 0..1 with flat ends; the caller clamps `x` to that range first.
double bubble_windows_smooth(double x) { return (3.0 - 2.0 * x) * x * x; }

}  // namespace

LabelAtlas build_label_atlas() {
    LabelAtlas atlas;
    atlas.pixels.assign(size_t{ATLAS_WIDTH} * ATLAS_HEIGHT, 0);
    for (size_t code = 1; code < CODE_COUNT; ++code) {
        const std::string_view text = status::label(static_cast<uint8_t>(code));
        size_t chars = 0;
        // `next_char` advances `i` by a whole UTF-8 character, so `chars` counts glyphs, not
        // bytes.
        for (size_t i = 0; i < text.size(); ++chars) {
            const uint64_t rows = menu::glyph_rows(menu::next_char(text, i));
            const size_t x0 = chars * 6;
            for (size_t j = 0; j < 7; ++j) {
                // Byte j of the glyph is its row j, with bit 16 as the leftmost of five columns.
                const auto mask = static_cast<uint8_t>(rows >> (8 * j));
                for (size_t k = 0; k < 5; ++k) {
                    const size_t x = x0 + k;
                    // Pixels past the right edge are dropped; otherwise they would land in the
                    // next pixel row.
                    if (x >= ATLAS_WIDTH || !(mask & (16u >> k))) continue;
                    atlas.pixels[(code * ATLAS_ROW + j) * ATLAS_WIDTH + x] = 255;
                }
            }
        }
        // Ten characters give 59 pixels, as the gap after the last one is not counted.
        atlas.text_widths[code] = chars == 0 ? 0.0f : float(6 * chars - 1);
    }
    return atlas;
}

void BubbleScene::step(const BubbleInput& in) {
    instances.clear();
    if (hidden || in.status.empty()) return;
    const size_t n = std::min(in.positions.size(), in.status.size());
    // States are matched to units by index, so a changed unit count restarts all timers.
    if (unit_states.size() != n) unit_states.assign(n, BubbleState{});
    const bool near = in.camera_distance <= MAX_CAMERA_DISTANCE_M;
    for (size_t i = 0; i < n; ++i) {
        BubbleState& st = unit_states[i];
        const uint8_t s = in.status[i];
        const bool alive = i >= in.life.size() || in.life[i] != 3;
        bool fading = false;
        if (alive && s != 0) {
            st.code = s;
            st.off_time = 0.0f;
            // Not reset when one status replaces another, so the text changes without a new
            // fade-in.
            st.on_time += in.dt;
        } else {
            if (st.code == 0) continue;
            st.off_time += in.dt;
            if (st.off_time > GONE_S) {
                st.code = 0;
                st.on_time = 0.0f;
                continue;
            }
            fading = true;
        }
        // Codes past the label table have no text and get no window.
        if (!near || instances.size() >= MAX_WINDOWS || st.code >= CODE_COUNT) continue;
        double alpha = std::min(st.on_time / FADE_IN_S, 1.0f);
        // At 0.5 s after clearing, (0.5 - 0.35) / 0.3 leaves half the opacity.
        if (fading) alpha *= 1.0 - std::min(std::max(st.off_time - HOLD_S, 0.0f) / FADE_OUT_S, 1.0f);
        const double ground = i < in.ground_height.size() ? in.ground_height[i] : 0.0;
        // The eye is subtracted in double precision, before the conversion to float can lose
        // metres at planet scale.
        const DVec3 rel = in.positions[i] * (R + ground + ANCHOR_LIFT_M) - in.eye;
        const double dist = glm::length(rel);
        if (dist > 85.0) continue;
        const double o = std::clamp((dist - 55.0) / 30.0, 0.0, 1.0);
        // At 70 m the ramp is at 0.5, which halves the opacity.
        alpha *= 1.0 - bubble_windows_smooth(o);
        if (alpha <= 0.02) continue;
        const float fac = i < in.faction.size() ? float(in.faction[i]) : 0.0f;
        instances.push_back({glm::vec3(rel),
                             {float(st.code), float(alpha), float(i % 97) / 97.0f, text_widths[st.code]},
                             fac});
    }
}

bool hidden_from_env() { return env::get("VESK_NOBUBBLES").value_or("") == "1"; }

}  // namespace vesk::bubbles
