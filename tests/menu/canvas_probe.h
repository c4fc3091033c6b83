#pragma once
// Looking into a canvas after a screen drew: its rectangles back in pixels, where a text was
// drawn (searched by its glyph pixels, wherever it stands), and the registered controls.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <glm/vec2.hpp>

#include "menu/font.h"
#include "menu/ui_canvas.h"

namespace vesk::menu::probe {

struct PxRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rgba color{};
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

inline PxRect px(const UiCanvas& c, const RectInstance& r) {
    return {(r.rect[0] + 1.0f) / 2.0f * c.width, (1.0f - r.rect[3]) / 2.0f * c.height, (r.rect[2] + 1.0f) / 2.0f * c.width,
            (1.0f - r.rect[1]) / 2.0f * c.height, r.color};
}

inline std::vector<PxRect> rects(const UiCanvas& c) {
    std::vector<PxRect> out;
    for (const RectInstance& r : c.rects) out.push_back(px(c, r));
    return out;
}

inline bool near(float a, float b, float tol = 0.02f) { return std::fabs(a - b) <= tol; }

// The top-left corner where `text` was drawn at pixel `p` in `color` (without shadow or the
// shadowed text's upper layer), searched among rectangles from `from` on.
inline std::optional<glm::vec2> find_text(const UiCanvas& c, std::string_view text, float p, const Rgba& color,
                                          size_t from = 0) {
    UiCanvas ref = UiCanvas::cpu_only();
    ref.begin(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height));
    draw_text(ref, text, 0.0f, 0.0f, p, color);
    if (ref.rects.empty()) return std::nullopt;
    const std::vector<PxRect> want = rects(ref);
    const std::vector<PxRect> have = rects(c);
    const float tol = 0.01f + 1e-4f * c.width;
    for (size_t i = from; i + want.size() <= have.size(); ++i) {
        const float dx = have[i].x0 - want[0].x0;
        const float dy = have[i].y0 - want[0].y0;
        bool same = true;
        for (size_t k = 0; k < want.size() && same; ++k) {
            const PxRect& a = have[i + k];
            const PxRect& b = want[k];
            same = a.color == b.color && near(a.x0, b.x0 + dx, tol) && near(a.y0, b.y0 + dy, tol) &&
                   near(a.x1, b.x1 + dx, tol) && near(a.y1, b.y1 + dy, tol);
        }
        if (same) return glm::vec2(dx, dy);
    }
    return std::nullopt;
}

inline bool has_text(const UiCanvas& c, std::string_view text, float p, const Rgba& color) {
    return find_text(c, text, p, color).has_value();
}

inline std::vector<int> button_numbers(const UiCanvas& c) {
    std::vector<int> out;
    for (const UiRect& r : c.buttons) out.push_back(r.id.number());
    return out;
}

inline std::optional<UiRect> button(const UiCanvas& c, UiButton id) {
    for (const UiRect& r : c.buttons)
        if (r.id == id) return r;
    return std::nullopt;
}

// The first rectangle of exactly this colour.
inline std::optional<PxRect> first_of(const UiCanvas& c, const Rgba& color) {
    for (const PxRect& r : rects(c))
        if (r.color == color) return r;
    return std::nullopt;
}

inline size_t count_of(const UiCanvas& c, const Rgba& color) {
    size_t n = 0;
    for (const PxRect& r : rects(c)) n += r.color == color ? 1 : 0;
    return n;
}

// Whether box a holds box b, edges within a hundredth of a pixel.
inline bool holds(const UiRect& a, const UiRect& b) {
    constexpr float eps = 0.01f;
    return a.x0 <= b.x0 + eps && a.y0 <= b.y0 + eps && b.x1 <= a.x1 + eps && b.y1 <= a.y1 + eps;
}

// What the canvas recorded (`record_texts`) that a player would read as broken: a text past the
// room of the box it belongs to (within the box's border), a text standing on a drawn box that
// is neither its own nor one holding its own, or two texts overlapping or touching (less than a
// dot of the smaller apart on a shared line). One line per fault.
//
// `described` names the few places where the game's own layout puts a text on another box
// (docs/disagreements.md, "kept as described"): a text standing on a box it accepts is not a
// fault. Every other check stays.
using DescribedOverlap = std::function<bool(const UiCanvas&, const TextExtent& text, const UiRect& box)>;
inline std::vector<std::string> text_faults(const UiCanvas& c, const DescribedOverlap& described = {}) {
    constexpr float eps = 0.01f;
    std::vector<std::string> faults;
    for (const TextExtent& t : c.texts) {
        const TextBoxRect home = c.text_home(t);
        const UiRect& b = home.inside;
        const float past = std::max({b.x0 - t.x0, t.x1 - b.x1, b.y0 - t.y0, t.y1 - b.y1});
        if (past > eps)
            faults.push_back(fmt::format("\"{}\" (p {:.2f}) runs {:.1f} px past its box {:.0f},{:.0f}-{:.0f},{:.0f}",
                                         t.text, t.p, past, b.x0, b.y0, b.x1, b.y1));
        for (const TextBoxRect& f : c.text_frames) {
            const float w = std::min(t.x1, f.outer.x1) - std::max(t.x0, f.outer.x0);
            const float h = std::min(t.y1, f.outer.y1) - std::max(t.y0, f.outer.y0);
            if (w > eps && h > eps && !holds(f.outer, home.outer) && !(described && described(c, t, f.outer)))
                faults.push_back(fmt::format("\"{}\" (p {:.2f}) stands on the box {:.0f},{:.0f}-{:.0f},{:.0f}", t.text,
                                             t.p, f.outer.x0, f.outer.y0, f.outer.x1, f.outer.y1));
        }
    }
    for (size_t i = 0; i < c.texts.size(); ++i)
        for (size_t j = i + 1; j < c.texts.size(); ++j) {
            const TextExtent& a = c.texts[i];
            const TextExtent& b = c.texts[j];
            const float gap = std::min(a.p, b.p);
            const float w = std::min(a.x1 + gap, b.x1 + gap) - std::max(a.x0, b.x0);
            const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            if (w > eps && h > eps)
                faults.push_back(fmt::format("\"{}\" and \"{}\" overlap ({:.1f} x {:.1f} px)", a.text, b.text, w, h));
        }
    return faults;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

}  // namespace vesk::menu::probe
