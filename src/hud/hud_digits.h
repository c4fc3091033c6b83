#pragma once
// The HUD's number readouts: six lines of bare numbers in the 3×5 digit font in the upper-left
// corner (frame rate now and on average, altitude in thousands and metres, longitude and
// latitude of the focus), one rectangle per lit pixel, drawn before the interface canvas with
// its rectangle shader.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "gpu/layer.h"
#include "menu/ui_canvas.h"

namespace vesk {

inline constexpr uint32_t HUD_DIGITS_MAX_RECTS = 512;
inline constexpr uint32_t HUD_GLYPH_MINUS = 10;
inline constexpr uint32_t HUD_GLYPH_POINT = 11;

// What the frame hands the readouts every playing frame.
struct HudReadings {
    uint32_t width = 1;
    uint32_t height = 1;
    float fps = 0.0f;
    float average_fps = 0.0f;
    double altitude_m = 0.0;
    double longitude_deg = 0.0;
    double latitude_deg = 0.0;
    float ui_scale = 1.0f;
    float top = 0.0f;
};

struct HudDigits {
    std::vector<RectInstance> rects;
    gpu::RenderPipeline pipeline{};  // "hud-pipeline"
    gpu::Buffer instances{};         // "hud-inst"
    uint32_t max_rects = HUD_DIGITS_MAX_RECTS;
    uint32_t drawn = 0;
    bool visible = true;
    // While set, every line drawn is appended to `texts` (its cells: 4 d a glyph less the last
    // gap, 5 d high; loose, in no box), emptied by each build. For layout checks, as the canvas's.
    bool record_texts = false;
    std::vector<TextExtent> texts;

    // The rectangle list only: for the layout and its tests.
    static HudDigits cpu_only();
    static Result<HudDigits> create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count);
    void release(const gpu::Device& device);

    // Rebuilds the rectangle list for this frame.
    void build(const HudReadings& in);
    // build, then writes the first 512 rectangles to "hud-inst".
    Result<void> update(const gpu::Queue& queue, const HudReadings& in);
    // Nothing while hidden or empty.
    void draw(gpu::RenderPass& pass) const;

    // One rectangle per lit pixel of glyph 0..11 (10 minus, 11 point) at (x, y), pixel size d.
    void draw_glyph(uint32_t glyph, float x, float y, float d, const Rgba& color, float width, float height);
    // A signed decimal with five decimals, cut rather than rounded.
    void draw_number(double value, float x, float y, float d, const Rgba& color, float width, float height);
    // One line of glyphs ('0'–'9', '-' the minus, '.' the point) from (x, y), one cell 4·d apart;
    // returns the x after the last one.
    float draw_line(std::string_view glyphs, float x, float y, float d, const Rgba& color, float width, float height);
    // An unsigned number's digits, most significant first; returns the x after the last one.
    float draw_unsigned(uint64_t value, float x, float y, float d, const Rgba& color, float width, float height,
                        uint32_t max_digits = 20);
};

// The digit pixel size for a surface height and interface scale: at least 2.
float hud_digit_size(uint32_t height, float ui_scale);

}  // namespace vesk
