// Every text of the in-game HUD with the build catalogue open and a building's info panel
// inside its box and clear of the others, from the smallest window the game supports to 1080p:
// the canvas records each line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hud/info_panel.h"
#include "hud/game_hud.h"
#include "menu/catalogue_rows.h"
#include "menu/canvas_probe.h"

namespace vesk::app {
namespace {

struct Size {
    uint32_t w, h;
};
constexpr Size SIZES[] = {{640, 400}, {800, 600}, {1280, 800}, {1920, 1080}};

TEST(HudTextExtents, HudWithTheBuildBarAndABuildingsPanel) {
    for (BuildingKind kind : {BuildingKind::Reactor, BuildingKind::TessFactory, BuildingKind::Fabricator,
                              BuildingKind::LandingPad, BuildingKind::Warehouse}) {
        const Building b = Building::create(kind, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, BuildingState::operational());
        for (Size z : SIZES) {
            UiCanvas c = UiCanvas::cpu_only();
            c.record_texts = true;
            c.catalogue_open = true;
            hud::HudInputs in;
            in.player = {"ИГРОК", 3400, 1000, 150, 25, 40, 7};
            in.opponent = {"ПРОТИВНИК", 2200, 600, 90, 0, -5, 3};
            in.has_selection = true;
            in.panel = building_panel(b, {b}, WorldSnapshot{}, {});
            hud::draw_game_hud(c, z.w, z.h, in);
            const std::vector<std::string> faults = menu::probe::text_faults(c);
            EXPECT_TRUE(faults.empty()) << in.panel->title << " at " << z.w << "x" << z.h << ":"
                                        << menu::probe::joined(faults);
        }
    }
}

// The catalogue sizes its cards on the smallest windows by its widest label and cost line.
TEST(HudTextExtents, TheCataloguesWidestTexts) {
    size_t label = 0;
    size_t cost = 0;
    for (uint8_t i = 0; i < menu::CATALOGUE_CARDS; ++i) {
        label = std::max(label, menu::char_count(spec(static_cast<BuildingKind>(i)).label));
        cost = std::max(cost, menu::char_count(hud::cost_text(i)));
    }
    EXPECT_EQ(label, menu::CATALOGUE_LABEL_CHARS);
    EXPECT_EQ(cost, menu::CATALOGUE_COST_CHARS);
}

}  // namespace
}  // namespace vesk::app
