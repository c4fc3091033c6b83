#pragma once
// The interface canvas: every screen appends solid rectangles (pixels, top-left origin, y down)
// and registers its buttons; once a frame the rectangles go to the GPU in one write and are
// drawn with one instanced draw ("menu-pipeline", "menu-inst"). Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/ui_button.h"
#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::gpu {
struct Gpu;
}

namespace vesk {

using Rgba = std::array<float, 4>;

// One filled rectangle as the GPU reads it: NDC left, bottom, right, top, then straight RGBA.
struct RectInstance {
    std::array<float, 4> rect{};
    Rgba color{};
};
static_assert(sizeof(RectInstance) == 32);

// One registered control: its pixel rectangle (top-left, bottom-right) and id.
struct UiRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    UiButton id{};
};

// One line of text as drawn: the cells its glyphs cover (pen start to the last glyph's right
// edge, 7p high for the 5×7 font, 5p for the digits) and its pixel size.
struct TextExtent {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float p = 1.0f;
    std::string text;
    // Drawn over the world and in no box (the HUD's readouts): every box it meets is another's.
    bool loose = false;
};

// A box drawn for texts (a panel, a tile, a button's box): the box itself and its inside, what
// is left within its border.
struct TextBoxRect {
    UiRect outer;
    UiRect inside;
};

inline constexpr uint64_t UI_RECT_LIMIT = 12288;
inline constexpr uint64_t UI_INSTANCE_BYTES = UI_RECT_LIMIT * sizeof(RectInstance);
// Seconds a clicked button stays highlighted.
inline constexpr float UI_FLASH_SECONDS = 0.14f;

struct UiCanvas {
    std::vector<RectInstance> rects;
    std::vector<UiRect> buttons;
    std::optional<UiButton> pressed;
    float flash = 0.0f;
    gpu::RenderPipeline pipeline{};  // "menu-pipeline"
    gpu::Buffer instances{};         // "menu-inst"
    uint64_t limit = UI_RECT_LIMIT;
    uint32_t drawn = 0;
    float width = 1.0f;
    float height = 1.0f;
    float ui_scale = 1.0f;
    bool touch_layout = false;
    bool hud_collapsed = true;
    bool catalogue_open = false;
    // While set, every line of text drawn is appended to `texts` (a shadow is not a line of its
    // own); emptied with the rectangles. For layout checks.
    bool record_texts = false;
    std::vector<TextExtent> texts;
    // While `record_texts` is set, the boxes drawn for texts register here (`text_frame`);
    // emptied with the rectangles. For layout checks.
    std::vector<TextBoxRect> text_frames;

    // Lists only, no GPU objects: for layout code and its tests.
    static UiCanvas cpu_only();
    // Pipeline and buffer for the window's surface format and sample count.
    static Result<UiCanvas> create(const gpu::Gpu& gpu);
    static Result<UiCanvas> create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count);
    void release(const gpu::Device& device);

    // A screen that owns the frame: size from the window (0 taken as 1), both lists emptied.
    void begin(uint32_t w, uint32_t h);
    // An overlay on top of another screen: size only, both lists kept.
    void set_size(uint32_t w, uint32_t h);

    // Appends the pixel rectangle (x0, y0)–(x1, y1) in the colour.
    void rect(float x0, float y0, float x1, float y1, const Rgba& color);
    // The same with a position and a size.
    void box(float x, float y, float w, float h, const Rgba& color) { rect(x, y, x + w, y + h, color); }
    // Registers a control over the pixel rectangle.
    void add_button(float x0, float y0, float x1, float y1, UiButton id);
    // While `id` is the pressed button, paints the fading click highlight over the rectangle.
    void highlight(float x0, float y0, float x1, float y1, UiButton id, std::array<float, 3> rgb = {1, 1, 1});
    // Alpha of the click highlight of `id` now: 0.4 at the click, 0 once the flash is over.
    float highlight_alpha(UiButton id) const;

    // A click on `id`: it flashes for 0.14 s.
    void click(UiButton id);
    // Frame start: the flash runs down by dt; the pressed button ends with it.
    void tick(float dt);

    // The number of the first registered control holding the NDC point (edges inside), else 137.
    uint8_t hit_test(float x_ndc, float y_ndc) const;
    // The full id of that control.
    std::optional<UiButton> hit_button(float x_ndc, float y_ndc) const;
    // Position along a vertical control, 1 at its top, 0 at its bottom; none when not on screen.
    std::optional<float> slider_fraction(UiButton id, float y_ndc) const;
    std::vector<UiRect> hit_rects() const { return buttons; }
    // While texts are recorded, registers a box drawn at (x0, y0)–(x1, y1) whose texts must keep
    // within `border` of each edge; the general form takes the inside itself (a box framed at
    // its top and bottom only).
    void text_frame(float x0, float y0, float x1, float y1, float border);
    void text_frame(const UiRect& outer, const UiRect& inside);
    // The box a recorded text belongs to: of the registered boxes and controls holding its
    // centre the smallest (a drawn box before a control of its size), with the room a text has
    // in it: a box's inside, a control's whole rectangle; else, and for a loose text, the whole
    // canvas.
    TextBoxRect text_home(const TextExtent& t) const;

    // Writes the first 12,288 rectangles to "menu-inst" and keeps their count.
    void upload(const gpu::Queue& queue);
    // One instanced draw of the uploaded rectangles; nothing when none were uploaded.
    void draw(gpu::RenderPass& pass) const;

    // The NDC instance of a pixel rectangle for the current size.
    RectInstance to_instance(float x0, float y0, float x1, float y1, const Rgba& color) const;
};

// The instanced rectangle pipeline the canvas and the HUD readouts draw with: no depth write,
// alpha blending, labelled "{prefix}-shader", "{prefix}-pl" and "{prefix}-pipeline".
Result<gpu::RenderPipeline> create_rect_pipeline(const gpu::Device& device, const std::string& prefix,
                                                gpu::TextureFormat format, uint32_t sample_count);

}  // namespace vesk
