#pragma once
// The save-by-link page: an address line with its cursor mark, a hint for phones, the save
// screens' status line and the buttons ЗАГРУЗИТЬ, ВСТАВИТЬ and НАЗАД.

#include <cstdint>
#include <string>
#include <string_view>

#include "menu/ui_canvas.h"

namespace vesk::menu {

inline constexpr std::string_view URL_EXAMPLE = "HTTPS://…/SAVE.SAV_";

struct SaveUrlLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f;
    float Fx = 0.0f, Fy = 0.0f, Fw = 0.0f, Fh = 0.0f;  // address field
    float p = 0.0f;                                    // address glyph
    float Rx = 0.0f, Rw = 0.0f, B = 0.0f, Bh = 0.0f, By = 0.0f, gap = 0.0f;  // button row
};
SaveUrlLayout save_url_layout(uint32_t width, uint32_t height, float ui_scale);

// The address line as shown: "{}_" (or the example) with leading characters dropped while it
// is wider than `room` and longer than eight characters.
std::string address_line(std::string_view address, float p, float room);

void draw_save_url(UiCanvas& c, uint32_t width, uint32_t height, float t, std::string_view address,
                   std::string_view status);

}  // namespace vesk::menu
