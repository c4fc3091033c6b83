// The unit card: hidden with the HUD collapsed, the lines with and without a selected unit,
// the role order, state words, the speed colour, the wave text, thousands and its floors.

#include "menu/unit_card.h"

#include <gtest/gtest.h>

#include "canvas_probe.h"

namespace vesk::menu {
namespace {

using probe::near;

// Keeps only the text, in drawing order, because the tests below pick lines by position: with a
// unit present, 1 is the unit line and 2 its role.
std::vector<std::string> texts(const UnitCardInfo& u) {
    std::vector<std::string> out;
    for (const CardLine& l : unit_card_lines(u)) out.push_back(l.text);
    return out;
}

TEST(UnitCard, NothingWhileTheHudIsCollapsed) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(800, 600);
    c.hud_collapsed = true;
    UnitCardInfo u;
    // A unit and enemies are both set, so an empty canvas can only come from the collapsed HUD and
    // not from a lack of data.
    u.unit_present = 1;
    u.enemies_total = 3;
    draw_unit_card(c, 800, 600, 100, u);
    EXPECT_TRUE(c.rects.empty());
}

TEST(UnitCard, FactoryLineOnePitchBelowTheTickLineWithoutAUnit) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(900, 600);
    c.hud_collapsed = false;
    UnitCardInfo u;
    u.tick = 42;
    draw_unit_card(c, 900, 600, 100, u);
    const float p = 2.0f;  // 600/300
    const Rgba tick_colour{0.75f, 0.85f, 0.95f, 0.85f};
    const Rgba economy{0.85f, 0.87f, 0.95f, 0.9f};
    const auto tick = probe::find_text(c, "ТИК 42 ЮНИТОВ 0 ВЫДЕЛЕНО 0", p, tick_colour);
    const auto factory = probe::find_text(c, "ФАБРИКА: ОЧЕРЕДЬ 0 МЕТАЛЛ 0", p, economy);
    ASSERT_TRUE(tick && factory);
    // The left margin follows the 600-pixel height, not the 900-pixel width: 0.012 * 600 = 7.2.
    // The factory line then sits one pitch of 9 * 2 = 18 pixels lower, at 118.
    EXPECT_TRUE(near(tick->x, 0.012f * 600) && near(tick->y, 100));
    EXPECT_TRUE(near(factory->y, 100 + 9 * p));
    EXPECT_EQ(texts(u).size(), 6u);  // no unit, no enemy
}

TEST(UnitCard, UnitLinesRoleAndState) {
    UnitCardInfo u;
    u.unit_present = 1;
    u.unit_id = 7;
    u.order = 3;
    u.target_distance = 12.25f;
    u.deposit = 4;
    u.build_site = 9;
    auto t = texts(u);
    // 12.25 is exact in binary, so printing one decimal meets a tie and rounds to the even digit,
    // 12.2.
    EXPECT_EQ(t[1], "ЮНИТ 7 СТОИТ ПРИКАЗ 3 ЦЕЛЬ 12.2М");
    EXPECT_EQ(t[2], "РОЛЬ: ДОБЫЧА ЗАЛЕЖИ 4");
    // A negative index means the link is absent. The deposit won over build site 9 until here.
    // Below, the workshop wins although build site 9 is still set, so the order of these checks
    // matters.
    u.deposit = -1;
    EXPECT_EQ(texts(u)[2], "РОЛЬ: СТРОИТЕЛЬ СТРОЙКИ 9");
    u.workshop = 2;
    EXPECT_EQ(texts(u)[2], "РОЛЬ: НОСИЛЬЩИК ЦЕХА 2");
    u.workshop = u.build_site = -1;
    EXPECT_EQ(texts(u)[2], "РОЛЬ: РОЛИ НЕТ");
    // State 3 and the larger values tried, up to the byte's maximum of 255, read as dead, so an
    // unexpected state still gets a word.
    const std::pair<uint8_t, const char*> words[] = {{0, "СТОИТ"}, {1, "ИДЕТ"}, {2, "БОЙ"}, {3, "МЕРТВ"}, {200, "МЕРТВ"}, {255, "МЕРТВ"}};
    for (const auto& [state, word] : words) {
        u.state = state;
        EXPECT_NE(texts(u)[1].find(word), std::string::npos) << int(state);
    }
}

TEST(UnitCard, SpeedColourWaveAndThousands) {
    UnitCardInfo u;
    // 28 ticks per second still counts as full speed. Just below it the three lines from index 3
    // to 5 change colour together.
    u.ticks_per_second = 28.0f;
    EXPECT_EQ(unit_card_lines(u)[3].color, (Rgba{0.6f, 1.0f, 0.75f, 0.9f}));
    u.ticks_per_second = 27.9f;
    const auto slow = unit_card_lines(u);
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(slow[i].color, (Rgba{1.0f, 0.5f, 0.4f, 0.95f}));
    u.enemies_total = 5;
    u.enemies_alive = 2;
    u.wave_countdown = 0.0f;
    EXPECT_EQ(texts(u).back(), "ВРАГ 2/5 АТАКУЕТ");
    // The attack text depends on the countdown itself, not on the rounded figure: 0.4 prints as 0
    // but the wave is still on its way. 12.6 rounds up to 13.
    u.wave_countdown = 0.4f;
    EXPECT_EQ(texts(u).back(), "ВРАГ 2/5 ВОЛНА ЧЕРЕЗ 0С");
    u.wave_countdown = 12.6f;
    EXPECT_EQ(texts(u).back(), "ВРАГ 2/5 ВОЛНА ЧЕРЕЗ 13С");
    u.los = 5;
    // Thousands are cut, not rounded: 1999 gives 1, 2500 gives 2 and 999 gives 0. The swap count
    // and the first sight number are printed whole.
    u.los_total = 1999;
    u.avoid = 2500;
    u.swaps = 1999;
    EXPECT_EQ(texts(u)[5], "МАРШ 0 ЛОС 5/1К АВОЙД 2К КЛАМП 0К СОСЕД 0К СВОП 1999 НАЗАД 0");
    u.los_total = 999;
    EXPECT_NE(texts(u)[5].find("ЛОС 5/0К"), std::string::npos);
}

TEST(UnitCard, PixelAndPitchFloors) {
    for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{200u, 100u}, std::pair{0u, 0u}}) {
        // Height over 300 would be far below one pixel here, so the floor of 2 applies even at
        // zero size, and a pitch of nine such pixels stays at 18 or more.
        EXPECT_GE(unit_card_pixel(w, h, 1.0f), 2.0f);
        EXPECT_GE(9.0f * unit_card_pixel(w, h, 0.5f), 18.0f);
    }
    // The requested scale of 2 is capped at 1.2, giving 3.6 * 1.2 = 4.32.
    EXPECT_TRUE(near(unit_card_pixel(1920, 1080, 2.0f), 1080.0f / 300 * 1.2f, 1e-4f));
}

}  // namespace
}  // namespace vesk::menu
