// The network lobby and the match-end overlay: what each connection state shows and registers,
// the game rows, the status shrunk to its room while the controls keep their places, and the
// match-end text fitted to 0.9·W with its button after the HUD's.

#include "menu/net_screens.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "canvas_probe.h"
#include "menu/utf8.h"

namespace vesk::menu {
namespace {

using probe::near;

// The tests look the status line up by this colour as well as by text and size, so a new status
// colour in the lobby has to be entered here too.
constexpr Rgba STATUS_YELLOW{0.95f, 0.85f, 0.55f, 0.95f};

// Each call draws on a fresh canvas, so the texts and buttons found belong to this one view. The
// view holds a pointer to the games list, so the caller keeps the list alive until the call
// returns.
UiCanvas lobby(const LobbyView& v, uint32_t w = 1280, uint32_t h = 720) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_net_lobby(c, w, h, 0.0f, v);
    return c;
}

// The height is fixed at 720, giving 4.8 px per glyph cell, so this holds only for canvases of the
// default size.
float status_glyph() { return std::max(720.0f / 150, 2.0f); }
// The room of the status line at 1280×720 and a text's glyph shrunk into it.
float room() { return 1280 - 2 * 0.045f * 720 - 0.06f * 720; }
// Counts characters, not bytes, because a Cyrillic letter takes two bytes in UTF-8. A text of 49
// characters is 6·49−1 = 293 cells wide: 1,406 px at 4.8, more than the room of 1,172, so it comes
// down to about 4.
float fitted(std::string_view text, float p) { return fit_pixel(char_count(text), p, room()); }

// A games list is passed in both passes, so the single expected button also shows that a loaded
// world outranks the connection and hides the join rows.
TEST(NetLobby, LoadedWorldShowsTheNoticeAndOnlyBack) {
    const std::vector<std::pair<uint64_t, std::string>> games = {{1, "A"}};
    for (const bool connected : {false, true}) {
        const UiCanvas c = lobby({.connected = connected, .status = "СТАТУС", .games = &games, .world_loaded = true});
        EXPECT_EQ(probe::button_numbers(c), (std::vector<int>{127}));
        EXPECT_TRUE(probe::has_text(c, "СЕТЕВАЯ ИГРА", std::max(720.0f / 110, 3.0f), {0.35f, 0.85f, 1.0f, 1.0f}));
        EXPECT_TRUE(probe::has_text(c, "СТАТУС", status_glyph(), STATUS_YELLOW));
        EXPECT_TRUE(probe::has_text(c, "ЗАВЕРШИ ТЕКУЩУЮ ИГРУ: МЕНЮ - ВЫЙТИ В ГЛАВНОЕ МЕНЮ",
                                    fitted("ЗАВЕРШИ ТЕКУЩУЮ ИГРУ: МЕНЮ - ВЫЙТИ В ГЛАВНОЕ МЕНЮ", status_glyph()),
                                    {0.7f, 0.9f, 0.8f, 0.95f}));
    }
}

TEST(NetLobby, NotConnectedOffersTheServer) {
    const UiCanvas c = lobby({.status = "ВЫБЕРИ СЕРВЕР"});
    EXPECT_EQ(probe::button_numbers(c), (std::vector<int>{128, 127}));
}

TEST(NetLobby, ConnectedHostRefreshAndWaiting) {
    // No games list is given here, and the screen is expected to treat that like an empty one and
    // show its note.
    const UiCanvas idle = lobby({.connected = true});
    EXPECT_EQ(probe::button_numbers(idle), (std::vector<int>{129, 130, 127}));
    // At 720 the button is 61.2 high and its label glyph 0.3·61.2/7 = 2.62, so neither lower bound
    // applies.
    const float h = std::max(0.085f * 720, 34.0f);
    const float lp = std::max(0.3f * h / 7, 1.4f);
    EXPECT_TRUE(probe::has_text(idle, "СОЗДАТЬ ИГРУ", lp, {0.9f, 1.0f, 1.0f, 1.0f}));
    // The note starts from nine tenths of the status glyph, 4.32, before it is fitted: its 47
    // characters would take 1,214 px of the 1,172 available.
    EXPECT_TRUE(probe::has_text(idle, "ОТКРЫТЫХ ИГР НЕТ: СОЗДАЙ СВОЮ ИЛИ ОБНОВИ СПИСОК",
                                fitted("ОТКРЫТЫХ ИГР НЕТ: СОЗДАЙ СВОЮ ИЛИ ОБНОВИ СПИСОК", 0.9f * status_glyph()),
                                {0.7f, 0.9f, 0.8f, 0.9f}));
    const UiCanvas waiting = lobby({.connected = true, .waiting = true});
    EXPECT_TRUE(probe::has_text(waiting, "ОЖИДАНИЕ СОПЕРНИКА", lp, {0.9f, 1.0f, 1.0f, 1.0f}));
    // The same size and colour are used as for the idle label, so a leftover drawn together with
    // the waiting text would be found.
    EXPECT_FALSE(probe::has_text(waiting, "СОЗДАТЬ ИГРУ", lp, {0.9f, 1.0f, 1.0f, 1.0f}));
}

TEST(NetLobby, FirstFiveOfSevenGames) {
    std::vector<std::pair<uint64_t, std::string>> games;
    // Ids start at 100 so that a row showing its index in place of the game's id would fail.
    for (uint64_t i = 0; i < 7; ++i) games.push_back({100 + i, fmt::format("G{}", i)});
    const UiCanvas c = lobby({.connected = true, .games = &games});
    // Numbers 131 to 135 are the five join rows. They come after the two action buttons and before
    // Back, and the sixth and seventh games register nothing.
    EXPECT_EQ(probe::button_numbers(c), (std::vector<int>{129, 130, 131, 132, 133, 134, 135, 127}));
    const float h = std::max(0.085f * 720, 34.0f);
    const float r = std::max(0.85f * h, 30.0f);
    const float p = std::max(0.3f * r / 7, 1.3f);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(probe::has_text(c, fmt::format("ИГРА {}: G{} — ИГРАТЬ", 100 + k, k), p, {0.85f, 1.0f, 0.9f, 1.0f})) << k;
    EXPECT_FALSE(probe::has_text(c, "ИГРА 105: G5 — ИГРАТЬ", p, {0.85f, 1.0f, 0.9f, 1.0f}));
    const auto row0 = probe::button(c, UiButton::NetJoin0);
    const auto row1 = probe::button(c, UiButton::NetJoin1);
    // Row pitch is the row height plus a gap of 0.012 of the window height: 52.02 + 8.64 = 60.66
    // px.
    EXPECT_TRUE(near(row1->y0 - row0->y0, r + 0.012f * 720, 1e-3f));
}

TEST(NetLobby, LongStatusShrinksToItsRoomAndTheControlsStay) {
    const std::string status(300, 'X');
    const UiCanvas shortened = lobby({.status = "OK"});
    const UiCanvas longer = lobby({.status = status});
    const float L = room();
    // Text width grows in proportion to the glyph size, so scaling by room over natural width
    // makes the line fill the room. 300 characters need 8,635 px at 4.8, which gives a glyph of
    // about 0.65.
    const float p = status_glyph() * L / text_width(300, status_glyph());
    const auto at = probe::find_text(longer, status, p, STATUS_YELLOW);
    ASSERT_TRUE(at);
    EXPECT_TRUE(near(at->x, 640 - L / 2, 0.05f));
    for (const UiButton id : {UiButton::NetServer0, UiButton::NetBack}) {
        // Compared exactly, since the status length must not enter the position of the controls at
        // all.
        EXPECT_EQ(probe::button(shortened, id)->y0, probe::button(longer, id)->y0);
        EXPECT_EQ(probe::button(shortened, id)->x0, probe::button(longer, id)->x0);
    }
}

TEST(MatchEnd, WideTextFitsNineTenthsAndItsButtonFollowsTheHud) {
    UiCanvas c = UiCanvas::cpu_only();
    // The test begins the frame itself and registers a HUD button first. The overlay has to add to
    // this frame: starting a new one would lose number 23 from the list below.
    c.begin(800, 600);
    c.add_button(0, 0, 10, 10, UiButton::HudToggle);
    const std::string text(200, 'W');
    draw_match_end(c, 800, 600, text, false);
    EXPECT_EQ(probe::button_numbers(c), (std::vector<int>{23, 7}));
    const float g = std::max(600.0f / 90, 3.0f);
    const float p = g * 720.0f / text_width(200, g);
    const auto at = probe::find_text(c, text, p, {1.0f, 0.72f, 0.66f, 1.0f});
    ASSERT_TRUE(at);
    EXPECT_TRUE(near(at->x, 40.0f, 0.05f));  // 0.9·W wide, centred
    EXPECT_TRUE(near(text_width(200, p), 720.0f, 0.01f));
    // Registering the HUD button drew nothing, so the first rectangle is the overlay's own dark
    // veil, which has to lie under its text.
    EXPECT_EQ(probe::px(c, c.rects[0]).color, (Rgba{0.0f, 0.02f, 0.05f, 0.55f}));

    UiCanvas win = UiCanvas::cpu_only();
    draw_match_end(win, 800, 600, "ПОБЕДА", true);
    // Six letters at full size take 35·6.67 = 233 px, well inside 720, so the short text keeps g.
    EXPECT_TRUE(probe::has_text(win, "ПОБЕДА", g, {0.7f, 1.0f, 0.78f, 1.0f}));
    EXPECT_TRUE(probe::has_text(win, "В ГЛАВНОЕ МЕНЮ", std::max(0.32f * 51.0f / 7, 1.5f), {0.92f, 1.0f, 1.0f, 1.0f}));
}

}  // namespace
}  // namespace vesk::menu
