// The selection panel's contents: which object wins, the deposit and unit panels, and the
// building panel's sections, gauges, counters and actions for the player, an opponent and
// the second side of a network match.

#include "app/hud/info_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_state.h"

namespace vesk::app {
namespace {

using hud::PanelButton;
using hud::PanelLine;
using hud::PanelSection;
using hud::SelectionPanel;

// The place and facing are the same for every building, so tests vary only the kind, side and
// state, then set further fields such as store or queue on the returned copy.
Building building(BuildingKind kind, uint8_t faction = 0, BuildingState state = BuildingState::operational()) {
    Building b = Building::create(kind, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, state);
    b.faction = faction;
    return b;
}

// A building as the snapshot lists it, which is where the side's storage totals come from. The
// warehouses that lengthen the fabricator's conveyor are read from the frame's Building list
// instead, so a test must fill the right one of the two.
SnapshotBuilding snap_store(BuildingKind kind, uint8_t faction, BuildingState state = BuildingState::operational()) {
    SnapshotBuilding b;
    b.kind = kind;
    b.faction = faction;
    b.state = state;
    return b;
}

// Titles keep the panel's order, so comparing the whole list checks at once which sections are
// present, which are absent and how they are arranged.
std::vector<std::string> titles(const SelectionPanel& p) {
    std::vector<std::string> out;
    for (const PanelSection& s : p.sections) out.push_back(s.title);
    return out;
}

// The result points into p, so it lives no longer than the panel does. A temporary panel can be
// searched only within the expression that makes it. Null means that no section has the title.
const PanelSection* section(const SelectionPanel& p, std::string_view title) {
    for (const PanelSection& s : p.sections)
        if (s.title == title) return &s;
    return nullptr;
}

// Null when either the section or the label is missing, and the first match wins. Dereference it
// directly only where the row has to exist, or ASSERT on it first.
const PanelLine* row(const SelectionPanel& p, std::string_view sec, std::string_view label) {
    const PanelSection* s = section(p, sec);
    if (!s) return nullptr;
    for (const PanelLine& l : s->rows)
        if (l.label == label) return &l;
    return nullptr;
}

std::vector<std::string> actions(const SelectionPanel& p) {
    std::vector<std::string> out;
    for (const PanelButton& b : p.actions) out.push_back(b.label);
    return out;
}

// An empty frame is replaced by one holding just b, so a test passes a list only when other
// buildings matter. The default viewer sees faction 0 as its own side.
SelectionPanel panel_of(const Building& b, const WorldSnapshot& snap = {}, PanelViewer viewer = {},
                        std::vector<Building> frame = {}) {
    if (frame.empty()) frame = {b};
    return building_panel(b, frame, snap, viewer);
}

// The expected accents for the viewer's own buildings and for the opponent's. Colours are compared
// exactly, so these literals must match the panel's to the last digit.
constexpr Rgba OWN{0.45f, 0.8f, 0.98f, 1.0f};
constexpr Rgba ENEMY{1.0f, 0.38f, 0.32f, 1.0f};

TEST(InfoPanel, ChoiceBuildingThenDepositThenUnits) {
    AppState s;
    WorldSnapshot snap;
    EXPECT_FALSE(s.info_panel(snap));  // nothing selected, no units
    snap.selected_count = 3;
    ASSERT_TRUE(s.info_panel(snap));
    EXPECT_EQ(s.info_panel(snap)->title, "Тессарина");
    // The three selected units stay in the snapshot from here on, so each new title shows that the
    // deposit, and then the building, takes precedence over what was already selected.
    s.frame_deposits = {Deposit{.kind = DepositKind::Ore, .max = 100.0f, .amount = 50.0f}};
    s.selected_deposit = 0;
    EXPECT_EQ(s.info_panel(snap)->title, "Рудная жила");
    s.frame_buildings = {building(BuildingKind::Reactor)};
    s.selected_building = 0;
    EXPECT_EQ(s.info_panel(snap)->title, "Ядерный реактор");
    // An index past the frame's lists gives no panel, even with units or a deposit selected.
    s.selected_building = 1;
    EXPECT_FALSE(s.info_panel(snap));
    // The building index must be cleared first, or its own failed lookup would end the choice
    // before the deposit index is looked at. The frame holds one deposit, so index 4 is past the
    // end.
    s.selected_building.reset();
    s.selected_deposit = 4;
    EXPECT_FALSE(s.info_panel(snap));
}

TEST(InfoPanel, DepositPanels) {
    const SelectionPanel ice = deposit_panel({.kind = DepositKind::Ice, .max = 100.0f, .amount = 12.7f});
    EXPECT_EQ(ice.title, "Ледяная залежь");
    EXPECT_EQ(titles(ice), (std::vector<std::string>{"ЗАПАС", "ПРИМЕНЕНИЕ"}));
    const PanelLine* left = row(ice, "ЗАПАС", "ОСТАТОК");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->value, "12");
    EXPECT_EQ(left->colour, (Rgba{0.55f, 0.85f, 1.0f, 1.0f}));
    EXPECT_EQ(left->icon, uint8_t{6});
    const PanelLine* gives = row(ice, "ПРИМЕНЕНИЕ", "ДАЁТ");
    ASSERT_TRUE(gives);
    EXPECT_EQ(gives->value, "ВОДУ");
    EXPECT_EQ(gives->icon, uint8_t{6});
    // Both the amount and the share are cut, not rounded: 12.7 of 100 reads 12 and 12%, where
    // rounding would give 13.
    EXPECT_EQ(row(ice, "ЗАПАС", "ЗАПОЛНЕНО")->value, "12%");
    EXPECT_EQ(ice.accent, (Rgba{0.45f, 0.8f, 0.98f, 1.0f}));
    EXPECT_EQ(ice.icon, 5);
    EXPECT_TRUE(ice.gauges.empty() && ice.steppers.empty() && ice.actions.empty() && ice.gauges_heading.empty());

    const SelectionPanel ore = deposit_panel({.kind = DepositKind::Ore, .max = 10.0f, .amount = 5.0f});
    EXPECT_EQ(ore.title, "Рудная жила");
    EXPECT_EQ(row(ore, "ПРИМЕНЕНИЕ", "ДАЁТ")->value, "МЕТАЛЛ");
    EXPECT_EQ(row(ore, "ПРИМЕНЕНИЕ", "ДОБЫВАЕТ")->value, "ЭКСТРАКТОР");

    struct Fill {
        float max, amount;
        const char* amount_text;
        const char* percent;
    };
    // A maximum of 0 gives 0% rather than a division by zero. An amount of 80 over a maximum of 50
    // stops at 100% but is still written as 80, and a negative amount shows as 0 in both rows.
    for (const Fill& f : {Fill{0.0f, 5.0f, "5", "0%"}, Fill{50.0f, 80.0f, "80", "100%"}, Fill{100.0f, -3.0f, "0", "0%"}}) {
        const SelectionPanel p = deposit_panel({.kind = DepositKind::Regolith, .max = f.max, .amount = f.amount});
        EXPECT_EQ(row(p, "ЗАПАС", "ОСТАТОК")->value, f.amount_text);
        EXPECT_EQ(row(p, "ЗАПАС", "ЗАПОЛНЕНО")->value, f.percent);
    }
}

TEST(InfoPanel, UnitPanel) {
    // The count is the only input, so the 5 here reaches just the selected row; the speed of 5 is
    // a fixed figure that happens to share the digit.
    const SelectionPanel p = unit_panel(5);
    EXPECT_EQ(row(p, "ВЫДЕЛЕНО", "ТЕССАРИН")->value, "5");
    EXPECT_EQ(row(p, "ВЫДЕЛЕНО", "ТЕССАРИН")->icon, uint8_t{3});
    EXPECT_EQ(row(p, "ХАРАКТЕРИСТИКИ", "ПРОЧНОСТЬ")->value, "100");
    EXPECT_EQ(row(p, "ХАРАКТЕРИСТИКИ", "СКОРОСТЬ")->value, "5 М/С");
    EXPECT_EQ(row(p, "ХАРАКТЕРИСТИКИ", "МАССА")->value, "400 КГ");
    EXPECT_EQ(row(p, "ПРОИЗВОДСТВО", "ЦЕНА")->value, "20 МЕТАЛЛ");
    EXPECT_EQ(row(p, "ПРОИЗВОДСТВО", "ГДЕ")->value, "ФАБРИКА");
    EXPECT_EQ(p.icon, 3);
    EXPECT_TRUE(p.gauges.empty() && p.steppers.empty() && p.actions.empty());
}

TEST(InfoPanel, OpponentBuildingShowsNoControls) {
    const SelectionPanel p = panel_of(building(BuildingKind::Fabricator, 1));
    // An opponent's building still shows its descriptive sections and the heading for its gauges,
    // but the gauges themselves, the counters and the buttons are all left out.
    EXPECT_EQ(titles(p), (std::vector<std::string>{"ПРОТИВНИК", "ЭНЕРГЕТИКА", "ПРОИЗВОДИТ", "ПОСТРОЙКА", "ЦЕХ"}));
    EXPECT_EQ(p.accent, ENEMY);
    EXPECT_EQ(p.gauges_heading, "КОНВЕЙЕР ЦЕХА");
    EXPECT_TRUE(p.gauges.empty() && p.steppers.empty() && p.actions.empty());
    EXPECT_EQ(panel_of(building(BuildingKind::Warehouse, 1)).gauges_heading, "ЗАПАСЫ");
}

TEST(InfoPanel, ReactorAndConstruction) {
    const SelectionPanel r = panel_of(building(BuildingKind::Reactor));
    EXPECT_EQ(r.accent, OWN);
    EXPECT_EQ(r.icon, 4);
    EXPECT_EQ(row(r, "ЭНЕРГЕТИКА", "ПРОИЗВОДСТВО")->value, "+500 ЕД/С");
    EXPECT_EQ(row(r, "ЭНЕРГЕТИКА", "ПИТАНИЕ")->value, "ЗАПИТАНО");
    EXPECT_EQ(row(r, "ПОСТРОЙКА", "МЕТАЛЛ")->value, "80");
    EXPECT_EQ(row(r, "ПОСТРОЙКА", "РЕГОЛИТ")->value, "120");
    EXPECT_FALSE(section(r, "ПРОИЗВОДИТ"));
    EXPECT_TRUE(r.gauges.empty());
    EXPECT_EQ(actions(r), (std::vector<std::string>{"СНЕСТИ"}));
    EXPECT_EQ(r.actions[0].button, UiButton(UiButton::Demolish));

    // Progress is cut to whole percent, so 0.427 reads 42%. Without power the consumption row
    // turns red. An unfinished factory offers no order counter, yet it can still be demolished.
    Building site = building(BuildingKind::TessFactory, 0, BuildingState::construction(0.427f));
    site.powered = 0;
    const SelectionPanel c = panel_of(site);
    EXPECT_EQ(row(c, "ПОСТРОЙКА", "СТРОИТСЯ")->value, "42%");
    EXPECT_EQ(row(c, "ЭНЕРГЕТИКА", "ПИТАНИЕ")->value, "НЕТ ЭНЕРГИИ");
    EXPECT_EQ(row(c, "ЭНЕРГЕТИКА", "ПОТРЕБЛЕНИЕ")->colour, (Rgba{1.0f, 0.4f, 0.35f, 1.0f}));
    EXPECT_TRUE(c.steppers.empty());
    EXPECT_EQ(actions(c), (std::vector<std::string>{"СНЕСТИ"}));
}

TEST(InfoPanel, ExtractorWorkersAndContainer) {
    Building e = building(BuildingKind::Extractor);
    e.carriers = 0;
    // 199.6 is written as 199 because amounts are cut, but it already takes the warm colour, while
    // 199.4 below does not. The colour therefore changes between the two, before the text can read
    // 200.
    e.store = 199.6f;
    SelectionPanel p = panel_of(e);
    EXPECT_EQ(row(p, "ОБСЛУЖИВАНИЕ", "ТЕССАРИН")->value, "0 СТОП");
    EXPECT_EQ(row(p, "ПРОИЗВОДИТ", "РЕГОЛИТ")->value, "+4 ЕД/С");
    ASSERT_EQ(p.steppers.size(), 1u);
    EXPECT_EQ(p.steppers[0].value, "0");
    EXPECT_EQ(p.steppers[0].minus->number(), 67);
    EXPECT_EQ(p.steppers[0].plus->number(), 66);
    const Rgba warm{1.0f, 0.82f, 0.45f, 1.0f};
    EXPECT_EQ(row(p, "КОНТЕЙНЕР", "РЕГОЛИТ")->value, "199 / 200");
    EXPECT_EQ(row(p, "КОНТЕЙНЕР", "РЕГОЛИТ")->colour, warm);
    e.store = 199.4f;
    EXPECT_NE(row(panel_of(e), "КОНТЕЙНЕР", "РЕГОЛИТ")->colour, warm);
    // p was built before the store was lowered, so these gauge checks still describe the first
    // panel.
    ASSERT_EQ(p.gauges.size(), 1u);
    EXPECT_EQ(p.gauges[0].label, "КОНТЕЙНЕР");
    EXPECT_EQ(p.gauges[0].max, 200.0f);
}

TEST(InfoPanel, FactoryQueueAndRally) {
    Building f = building(BuildingKind::TessFactory);
    f.queue = 2;
    WorldSnapshot snap;
    // The delivered metal belongs to the side in the snapshot, not to the building. A unit costs
    // 20, so at 19.9 the queue of 2 is marked as waiting and the text is cut to 19; at 20.0 the
    // mark goes.
    snap.sides[0].factory_metal = 19.9f;
    SelectionPanel p = panel_of(f, snap);
    EXPECT_EQ(row(p, "СНАБЖЕНИЕ", "В ОЧЕРЕДИ")->value, "2 ЖДЕТ");
    EXPECT_EQ(row(p, "СНАБЖЕНИЕ", "ДОСТАВЛЕНО")->value, "19 МЕТАЛЛ");
    EXPECT_EQ(actions(p), (std::vector<std::string>{"ТОЧКА СПАВНА", "СНЕСТИ"}));
    snap.sides[0].factory_metal = 20.0f;
    // A set rally point adds the button that removes it, between the one that sets it and the
    // demolish button.
    f.rally = DVec3{0.0, 1.0, 0.0};
    p = panel_of(f, snap);
    EXPECT_EQ(row(p, "СНАБЖЕНИЕ", "В ОЧЕРЕДИ")->value, "2");
    EXPECT_EQ(actions(p), (std::vector<std::string>{"ТОЧКА СПАВНА", "УБРАТЬ ТОЧКУ", "СНЕСТИ"}));
    ASSERT_EQ(p.steppers.size(), 1u);
    EXPECT_EQ(p.steppers[0].value, "2");
    EXPECT_EQ(p.gauges[0].label, "МЕТАЛЛ ДОСТАВЛЕН");
    EXPECT_EQ(p.gauges[0].value, 20.0f);
}

TEST(InfoPanel, LandingPadAndItsHopper) {
    const Building pad = building(BuildingKind::LandingPad);
    WorldSnapshot snap;
    EXPECT_EQ(row(panel_of(pad, snap), "ХОППЕР", "КОРАБЛЬ")->value, "НЕ ЗДЕСЬ");
    SnapshotHopper enemy;
    enemy.faction = 1;
    SnapshotHopper h;
    h.state = HopperState::AutoFlight;
    h.eta_s = 37.4f;
    h.passengers = 3;
    h.fuel_kg = 5123.6f;
    // The opponent's hopper stands first so that taking the list's first entry would fail; the pad
    // must find the one of its own side.
    snap.hoppers = {enemy, h};
    SelectionPanel p = panel_of(pad, snap);
    const PanelSection* hs = section(p, "ХОППЕР");
    ASSERT_TRUE(hs);
    EXPECT_EQ(hs->rows[0].label, "В ПОЛЕТЕ (37 С)");
    EXPECT_EQ(hs->rows[0].value, "БОРТ 3/10");
    // Fuel is rounded, unlike the stored amounts: 5123.6 reads 5124. The time of 37.4 s reads 37,
    // and no refuelling gives 0 without a plus sign.
    EXPECT_EQ(hs->rows[1].label, "БАК 5124/7600 КГ");
    EXPECT_EQ(hs->rows[1].value, "ЗАПРАВКА 0 КГ/С");
    EXPECT_EQ(actions(p), (std::vector<std::string>{"ПОГРУЗИТЬ ВЫДЕЛЕННЫХ", "ЛЕТЕТЬ - УКАЗАТЬ ЦЕЛЬ", "ВЫСАДИТЬ", "СНЕСТИ"}));

    // Off the pad the cockpit button appears at index 3, the place the demolish button had in
    // flight. The plus sign shows only now that fuel flows, with 12.4 written as 12.
    snap.hoppers[1].state = HopperState::OffPad;
    snap.hoppers[1].refuel_kg_s = 12.4f;
    p = panel_of(pad, snap);
    EXPECT_EQ(section(p, "ХОППЕР")->rows[0].label, "ДИКАЯ ПОСАДКА");
    EXPECT_EQ(section(p, "ХОППЕР")->rows[1].value, "ЗАПРАВКА +12 КГ/С");
    EXPECT_EQ(p.actions[3].label, "КАБИНА ХОППЕРА");
    EXPECT_EQ(p.actions[3].button, UiButton(UiButton::PadCockpit));

    // In a network match the section stays, the hopper actions go.
    p = panel_of(pad, snap, {0, true});
    EXPECT_TRUE(section(p, "ХОППЕР"));
    EXPECT_EQ(actions(p), (std::vector<std::string>{"СНЕСТИ"}));
}

TEST(InfoPanel, SideTotalsOfStorages) {
    WorldSnapshot snap;
    // Only the main base counts here, since the second store is the opponent's and the third is
    // unfinished. With a single storage the totals section is left out, and the full title list
    // below proves it is not there under another heading either.
    snap.buildings = {snap_store(BuildingKind::MainBase, 0), snap_store(BuildingKind::Warehouse, 1),
                      snap_store(BuildingKind::Warehouse, 0, BuildingState::construction(0.5f))};
    snap.buildings[0].store = 100.0f;
    snap.buildings[0].feed_a = -5.0f;
    const Building base = building(BuildingKind::MainBase);
    EXPECT_FALSE(section(panel_of(base, snap), "ВСЕГО У СТОРОНЫ (1 ХРАНИЛИЩ)"));
    EXPECT_EQ(titles(panel_of(base, snap)), (std::vector<std::string>{"ЭНЕРГЕТИКА", "ПОСТРОЙКА"}));
    snap.buildings.push_back(snap_store(BuildingKind::Warehouse, 0));
    snap.buildings.back().store = 50.5f;
    snap.buildings.back().feed_a = 7.0f;
    // Regolith is 100 + 50.5 = 150.5, cut to 150. Metal comes from feed_a, where -5 counts as 0,
    // so the total is 7 and not 2. Main base and warehouse panels show the same totals.
    for (BuildingKind k : {BuildingKind::MainBase, BuildingKind::Warehouse}) {
        const SelectionPanel p = panel_of(building(k), snap);
        ASSERT_TRUE(section(p, "ВСЕГО У СТОРОНЫ (2 ХРАНИЛИЩ)")) << debug_name(k);
        EXPECT_EQ(row(p, "ВСЕГО У СТОРОНЫ (2 ХРАНИЛИЩ)", "РЕГОЛИТ")->value, "150");
        EXPECT_EQ(row(p, "ВСЕГО У СТОРОНЫ (2 ХРАНИЛИЩ)", "МЕТАЛЛ")->value, "7");
        EXPECT_EQ(row(p, "ВСЕГО У СТОРОНЫ (2 ХРАНИЛИЩ)", "ВОДА")->value, "0");
    }
}

TEST(InfoPanel, FabricatorConveyorGrowsWithPoweredWarehouses) {
    const Building fab = building(BuildingKind::Fabricator);
    Building unpowered = building(BuildingKind::Warehouse);
    unpowered.powered = 0;
    // Two of the five warehouses are powered, finished and on the fabricator's side. Each of the
    // other three breaks just one of these conditions. The snapshot passed below is empty, so the
    // count can come only from this list.
    const std::vector<Building> frame = {fab,
                                         building(BuildingKind::Warehouse),
                                         building(BuildingKind::Warehouse),
                                         unpowered,
                                         building(BuildingKind::Warehouse, 1),
                                         building(BuildingKind::Warehouse, 0, BuildingState::construction(0.3f))};
    const SelectionPanel p = panel_of(fab, {}, {}, frame);
    ASSERT_EQ(p.gauges.size(), 2u);
    EXPECT_EQ(p.gauges[0].max, 2230.0f);
    EXPECT_EQ(p.gauges[1].max, 2250.0f);
    EXPECT_EQ(actions(p), (std::vector<std::string>{"ВЫКЛЮЧИТЬ ЦЕХ", "СНЕСТИ"}));
    EXPECT_EQ(p.steppers[0].minus->number(), 58);
}

TEST(InfoPanel, NetworkSideOneSeesItsOwnBuildings) {
    Building f = building(BuildingKind::TessFactory, 1);
    WorldSnapshot snap;
    // The sides hold different amounts, so reading side 0's metal for side 1's factory would show
    // 300 in place of 45.
    snap.sides[0].factory_metal = 300.0f;
    snap.sides[1].factory_metal = 45.0f;
    const PanelViewer side1{1, true};
    const SelectionPanel p = panel_of(f, snap, side1);
    EXPECT_EQ(p.accent, OWN);
    EXPECT_FALSE(section(p, "ПРОТИВНИК"));
    EXPECT_EQ(row(p, "СНАБЖЕНИЕ", "ДОСТАВЛЕНО")->value, "45 МЕТАЛЛ");
    ASSERT_EQ(p.steppers.size(), 1u);
    EXPECT_EQ(p.steppers[0].plus, UiButton(UiButton::OrderTessarin));
    // The rally and demolish cases act only on faction 0's buildings.
    EXPECT_TRUE(p.actions.empty());
    EXPECT_EQ(p.gauges[0].value, 45.0f);
    // Their workers' counters are left out for the same reason.
    EXPECT_TRUE(panel_of(building(BuildingKind::Extractor, 1), snap, side1).steppers.empty());

    // Ownership is relative to the viewer: to side 1, a building of faction 0 is the opponent's
    // and loses its controls.
    const SelectionPanel theirs = panel_of(building(BuildingKind::TessFactory, 0), snap, side1);
    EXPECT_TRUE(section(theirs, "ПРОТИВНИК"));
    EXPECT_EQ(theirs.accent, ENEMY);
    EXPECT_TRUE(theirs.actions.empty() && theirs.steppers.empty());

    // The app state passes its own side in a network match only.
    AppState s;
    s.frame_buildings = {f};
    s.selected_building = 0;
    // own_side is set while match_flag is still off, to show that it is ignored until then and
    // faction 1 stays the opponent. Unlike the headquarters pins, the panel needs no joined match,
    // only the flag.
    s.own_side = 1;
    EXPECT_EQ(s.info_panel(snap)->accent, ENEMY);
    s.match_flag = true;
    EXPECT_EQ(s.info_panel(snap)->accent, OWN);
}

}  // namespace
}  // namespace vesk::app
