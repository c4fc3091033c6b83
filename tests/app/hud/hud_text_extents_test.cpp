// Every text of the in-game HUD with the build catalogue open and a building's info panel
// inside its box and clear of the others and of every box not its own, from the smallest window
// the game supports to 1080p, with the HUD collapsed and expanded: the canvas records each line
// and each box drawn for texts, and the readouts (drawn apart, before the canvas) their lines,
// at their widest figures and where a playing frame puts them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hud/hud_projections.h"
#include "app/hud/info_panel.h"
#include "hud/game_hud.h"
#include "hud/hud_digits.h"
#include "menu/catalogue_rows.h"
#include "menu/canvas_probe.h"

namespace vesk::app {
namespace {

struct Size {
    uint32_t w, h;
};
constexpr Size SIZES[] = {{640, 400}, {800, 600}, {1280, 720}, {1280, 800}, {1920, 1080}};

// The readouts' lines as a playing frame draws them, added to the canvas's texts.
void add_readouts(UiCanvas& c, Size z) {
    HudDigits digits = HudDigits::cpu_only();
    digits.record_texts = true;
    HudReadings r;
    r.width = z.w;
    r.height = z.h;
    r.fps = 240.0f;
    r.average_fps = 240.0f;
    r.altitude_m = 12345.6;
    r.longitude_deg = -179.99999;
    r.latitude_deg = -89.99999;
    r.ui_scale = c.ui_scale;
    r.top = readouts_top_offset(static_cast<float>(z.w), static_cast<float>(z.h), c.ui_scale, c.hud_collapsed);
    digits.build(r);
    ASSERT_EQ(digits.texts.size(), 6u);
    c.texts.insert(c.texts.end(), digits.texts.begin(), digits.texts.end());
}

// The two places where the HUD's described layout puts a text on another box
// (docs/disagreements.md): a readout line on the clear-selection button, which is drawn over the
// readouts; and in rows of six, a catalogue label or cost on its own card's corner marks.
bool described_overlap(const UiCanvas& c, const TextExtent& t, const UiRect& box) {
    using menu::probe::holds;
    if (t.loose) {
        const auto clear = menu::probe::button(c, UiButton::ClearSelect);
        return clear && holds(*clear, box) && holds(box, *clear);
    }
    const menu::CatalogueCards cards = menu::catalogue_layout(c.width, c.height, c.ui_scale).cards;
    if (cards.per_row != menu::CATALOGUE_ROW_CARDS) return false;
    const UiRect card = c.text_home(t).outer;
    for (int kind = 0; kind < menu::CATALOGUE_CARDS; ++kind) {
        const UiButton id{static_cast<UiButtonKind>(UiButton(UiButton::BuildMainBase).number() + kind)};
        const auto tile = menu::probe::button(c, id);
        if (tile && holds(*tile, card) && holds(card, *tile)) {
            // A corner mark: inside the card, at its left or right edge.
            const bool at_edge = box.x0 <= card.x0 + 0.01f || box.x1 >= card.x1 - 0.01f;
            return holds(card, box) && !holds(box, card) && at_edge;
        }
    }
    return false;
}

TEST(HudTextExtents, HudWithTheBuildBarAndABuildingsPanel) {
    for (BuildingKind kind : {BuildingKind::Reactor, BuildingKind::TessFactory, BuildingKind::Fabricator,
                              BuildingKind::LandingPad, BuildingKind::Warehouse}) {
        const Building b = Building::create(kind, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, BuildingState::operational());
        for (Size z : SIZES)
            for (bool collapsed : {true, false}) {
                UiCanvas c = UiCanvas::cpu_only();
                c.record_texts = true;
                c.catalogue_open = true;
                c.hud_collapsed = collapsed;
                hud::HudInputs in;
                in.player = {"ИГРОК", 3400, 1000, 150, 25, 40, 7};
                in.opponent = {"ПРОТИВНИК", 2200, 600, 90, 0, -5, 3};
                in.has_selection = true;
                in.panel = building_panel(b, {b}, WorldSnapshot{}, {});
                hud::draw_game_hud(c, z.w, z.h, in);
                EXPECT_FALSE(c.text_frames.empty());
                add_readouts(c, z);
                const std::vector<std::string> faults = menu::probe::text_faults(c, described_overlap);
                EXPECT_TRUE(faults.empty()) << in.panel->title << " at " << z.w << "x" << z.h
                                            << (collapsed ? ", HUD collapsed" : ", HUD expanded") << ":"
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
