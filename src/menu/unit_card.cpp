/*
 * Turns a snapshot of unit, economy and simulation figures into coloured text lines and prints
 * them as a column. unit_card_lines decides content and order without needing a canvas,
 * unit_card_pixel decides the glyph size, and draw_unit_card combines the two downwards from the
 * given top.
 */
#include "menu/unit_card.h"

#include <algorithm>

#include <fmt/format.h>

#include "menu/font.h"

namespace vesk::menu {

namespace {

constexpr Rgba UNIT_GREEN{0.6f, 1.0f, 0.75f, 0.9f};
constexpr Rgba SLOW_RED{1.0f, 0.5f, 0.4f, 0.95f};
constexpr Rgba ECONOMY{0.85f, 0.87f, 0.95f, 0.9f};

// Each value above 2 falls into the last word.
std::string_view state_word(uint8_t state) {
    switch (state) {
        case 0: return "СТОИТ";
        case 1: return "ИДЕТ";
        case 2: return "БОЙ";
        default: return "МЕРТВ";
    }
}

// A negative number means no such job, while 0 is a valid number. The first match wins, so a unit
// with both a deposit and a workshop is shown with the deposit.
std::string role_text(const UnitCardInfo& u) {
    if (u.deposit >= 0) return fmt::format("ДОБЫЧА ЗАЛЕЖИ {}", u.deposit);
    if (u.workshop >= 0) return fmt::format("НОСИЛЬЩИК ЦЕХА {}", u.workshop);
    if (u.build_site >= 0) return fmt::format("СТРОИТЕЛЬ СТРОЙКИ {}", u.build_site);
    return "РОЛИ НЕТ";
}

}  // namespace

// Six lines are always present, two more come with a unit and one with enemies, so the card has
// six to nine lines.
std::vector<CardLine> unit_card_lines(const UnitCardInfo& u) {
    std::vector<CardLine> lines;
    lines.push_back({fmt::format("ТИК {} ЮНИТОВ {} ВЫДЕЛЕНО {}", u.tick, u.units, u.selected), {0.75f, 0.85f, 0.95f, 0.85f}});
    if (u.unit_present != 0) {
        lines.push_back({fmt::format("ЮНИТ {} {} ПРИКАЗ {} ЦЕЛЬ {:.1f}М", u.unit_id, state_word(u.state), u.order,
                                     u.target_distance),
                         UNIT_GREEN});
        lines.push_back({fmt::format("РОЛЬ: {}", role_text(u)), UNIT_GREEN});
    }
    lines.push_back({fmt::format("ФАБРИКА: ОЧЕРЕДЬ {} МЕТАЛЛ {:.0f}", u.factory_queue, u.metal), ECONOMY});
    lines.push_back({fmt::format("ДОБЫЧА {} НОСИЛЬЩИКИ {}", u.mining, u.carriers), ECONOMY});
    // One colour serves the three performance lines below, so they turn red together under 28
    // ticks per second. A NaN rate also gives red.
    const Rgba perf = u.ticks_per_second >= 28.0f ? UNIT_GREEN : SLOW_RED;
    lines.push_back({fmt::format("СИМ {:.0f} ТИК/С ШАГ {:.1f} МАКС {:.1f} СНИМ {:.1f} МС", u.ticks_per_second,
                                 u.step_ms, u.step_max_ms, u.snapshot_ms),
                     perf});
    const auto& s = u.section_ms;
    lines.push_back({fmt::format("СЕК РОЛИ {:.1f} ЯКОРЬ {:.1f} ДВИЖ {:.1f} РАЗД {:.1f} ПРОЧ {:.1f}", s[0], s[1], s[2],
                                 s[3], s[4]),
                     perf});
    // Only the figures marked К are divided by 1000; march, los, swaps and backs are printed in
    // full.
    lines.push_back({fmt::format("МАРШ {} ЛОС {}/{}К АВОЙД {}К КЛАМП {}К СОСЕД {}К СВОП {} НАЗАД {}", u.march, u.los,
                                 u.los_total / 1000, u.avoid / 1000, u.clamp / 1000, u.neighbours / 1000, u.swaps,
                                 u.backs),
                     perf});
    if (u.enemies_total != 0) {
        // A countdown of zero or less switches from the remaining seconds to the attack word.
        const std::string wave =
            u.wave_countdown > 0.0f ? fmt::format("ВОЛНА ЧЕРЕЗ {:.0f}С", u.wave_countdown) : std::string("АТАКУЕТ");
        lines.push_back({fmt::format("ВРАГ {}/{} {}", u.enemies_alive, u.enemies_total, wave), {1.0f, 0.55f, 0.45f, 0.9f}});
    }
    return lines;
}

float unit_card_pixel(uint32_t width, uint32_t height, float ui_scale) {
    const float m = static_cast<float>(std::min(std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1)));
    // The scale is capped at 1.2 and the minimum of 2 applies last: m = 1080 gives 3.6 at scale 1
    // and 4.32 at scale 1.5.
    return std::max(m / 300.0f * std::min(ui_scale, 1.2f), 2.0f);
}

void draw_unit_card(UiCanvas& c, uint32_t width, uint32_t height, float top, const UnitCardInfo& info) {
    // Returns before any text is formatted, so a collapsed HUD costs nothing here.
    if (c.hud_collapsed) return;
    const float m = static_cast<float>(std::min(std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1)));
    const float p = unit_card_pixel(width, height, c.ui_scale);
    float y = top;
    for (const CardLine& line : unit_card_lines(info)) {
        draw_text(c, line.text, 0.012f * m, y, p, line.color);
        // Nine glyph pixels per line leave two free under glyphs seven high; at p = 3.6 the lines
        // are 32.4 pixels apart. Neither width nor window bottom is checked, so the caller's top
        // must leave room for up to nine lines.
        y += 9.0f * p;
    }
}

}  // namespace vesk::menu
