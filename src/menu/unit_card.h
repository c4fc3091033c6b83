#pragma once
// The unit card: diagnostic lines in the top-left of the game view (tick and counts, the
// selected unit, factory and mining, the simulation's speed and step sections, the march
// statistics, the enemy and its next wave). It registers nothing and shows only while the HUD
// is expanded.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::menu {

struct UnitCardInfo {
    uint32_t unit_present = 0;
    uint32_t unit_id = 0;
    uint32_t order = 0;
    int32_t deposit = -1;
    int32_t workshop = -1;
    int32_t build_site = -1;
    uint8_t state = 0;  // 0 standing, 1 walking, 2 fighting, else dead
    float target_distance = 0.0f;
    uint64_t tick = 0;
    float ticks_per_second = 0.0f;
    float step_ms = 0.0f;
    float step_max_ms = 0.0f;
    float snapshot_ms = 0.0f;
    uint64_t march = 0;
    uint64_t los = 0;
    uint64_t los_total = 0;
    uint64_t avoid = 0;
    uint64_t clamp = 0;
    uint64_t neighbours = 0;
    uint64_t swaps = 0;
    uint64_t backs = 0;
    uint32_t units = 0;
    uint32_t selected = 0;
    uint32_t factory_queue = 0;
    float metal = 0.0f;
    uint32_t mining = 0;
    uint32_t carriers = 0;
    uint32_t enemies_alive = 0;
    uint32_t enemies_total = 0;  // 0: no enemy, no enemy line
    float wave_countdown = 0.0f;
    std::array<float, 5> section_ms{};  // roles, anchor, movement, separation, other
};

struct CardLine {
    std::string text;
    Rgba color{};
};

// The card's lines in order with their colours.
std::vector<CardLine> unit_card_lines(const UnitCardInfo& info);
// Pixel size of the card's text; lines are 9 pixels apart.
float unit_card_pixel(uint32_t width, uint32_t height, float ui_scale);
// Appends the lines from `top` down; nothing while the HUD is collapsed.
void draw_unit_card(UiCanvas& c, uint32_t width, uint32_t height, float top, const UnitCardInfo& info);

}  // namespace vesk::menu
