// The interface dispatcher: presses reach it through the bus in queue order, keep their origin
// in what they push, and act only when their conditions hold; the synthetic press and the
// UiList answer read this frame's registered buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/ground_points.h"
#include "app/network_match.h"
#include "app/hud/hud_handover.h"
#include "app/hud/side_labels.h"
#include "audio/audio_system.h"
#include "core/env.h"
#include "core/log.h"
#include "hud/hud_digits.h"
#include "menu/main_menu.h"
#include "sim_thread/sim_thread.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

// Reads the queue without taking anything from it. Commands are compared through their debug text,
// which leaves out the origin, so tests that care about the origin look at the records themselves.
std::vector<std::string> queued(const AppState& s) {
    std::vector<std::string> out;
    for (const BusRecord& r : s.bus.records) out.push_back(debug_text(r.command));
    return out;
}

// Skips the bus on the way in, but commands the press pushes stay queued until bus_exec runs them
// or take drops them. That is why most tests here inspect s.bus.records and see no change in the
// world.
void ui_actions_press(AppState& s, UiButton id, CommandOrigin o = CommandOrigin::pc()) { s.apply_ui_action(id, o); }

// Every building stands at SITE, so the tests can tell two of them apart only by kind, side,
// workers, state or place in the list.
Building ui_actions_building(BuildingKind kind, uint8_t faction, uint32_t carriers = 0,
                  BuildingState state = BuildingState::operational()) {
    Building b = Building::create(kind, SITE, DVec3(0.0, 1.0, 0.0), state);
    b.faction = faction;
    b.carriers = carriers;
    return b;
}

// An app whose frame list holds one building, selected.
AppState with_selected(const Building& b) {
    // The selection is an index into frame_buildings, not an id. There is no simulation behind it,
    // so the handlers under test must decide from the frame's list alone.
    AppState s;
    s.frame_buildings = {b};
    s.selected_building = 0;
    return s;
}

TEST(UiActions, BuildButtonBeginsThenCancelsItsKind) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 800;
    s.sim = Simulation::create(0, 7, glm::vec3(SITE));
    // Stocked so that a shortage of metal or regolith cannot be what keeps build mode from
    // beginning.
    s.sim->factions[0].resources.metal = 1000.0f;
    s.sim->factions[0].resources.regolith = 1000.0f;
    ui_actions_press(s, UiButton::BuildReactor, CommandOrigin::mobile());
    ASSERT_EQ(s.bus.records.size(), 1u);
    EXPECT_EQ(std::get<cmd::BuildBegin>(s.bus.records[0].command).kind, BuildingKind::Reactor);
    EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::mobile());  // the press's origin
    // The press only queued BuildBegin; build mode starts when the bus runs it. The next press on
    // the same button then finds its kind active and asks to cancel.
    s.bus_exec();
    ASSERT_TRUE(s.build_mode);
    ui_actions_press(s, UiButton::BuildReactor);
    EXPECT_EQ(queued(s), (std::vector<std::string>{debug_text(Command{cmd::BuildCancel{}})}));
    // Drops the cancel without running it, so build mode is still on for the reactor when the
    // warehouse button is pressed. That press sends a new BuildBegin with no cancel before it.
    s.bus.take();
    ui_actions_press(s, UiButton::BuildWarehouse);  // another kind switches
    ASSERT_EQ(s.bus.records.size(), 1u);
    EXPECT_EQ(std::get<cmd::BuildBegin>(s.bus.records[0].command).kind, BuildingKind::Warehouse);
}

TEST(UiActions, FollowToggleOnlyWithinSixHundredMetres) {
    AppState s;
    // One metre over the limit is refused, while exactly 600 is accepted, so the comparison
    // includes the limit itself.
    s.camera.distance = 601.0;
    ui_actions_press(s, UiButton::FollowToggle);
    EXPECT_FALSE(s.follow_mode);
    s.camera.distance = 600.0;
    ui_actions_press(s, UiButton::FollowToggle);
    EXPECT_TRUE(s.follow_mode);
}

TEST(UiActions, WorkerButtonsStayWithinTheirLimits) {
    // The sent field is the whole worker count the command carries, not the change.
    struct Case {
        BuildingKind kind;
        uint32_t workers;
        UiButton id;
        uint32_t sent;
    };
    // A fabricator takes up to 20 workers and an extractor up to 12. At a limit the command still
    // goes out with the count unchanged: Add at 20 sends 20, and Sub at 0 sends 0 instead of
    // wrapping round the unsigned value. Between the limits the count moves by one, 3 to 2 or 5 to
    // 6.
    const Case cases[] = {
        {BuildingKind::Fabricator, 20, UiButton::WorkshopWorkerAdd, 20},
        {BuildingKind::Fabricator, 3, UiButton::WorkshopWorkerSub, 2},
        {BuildingKind::Extractor, 0, UiButton::ExtractorWorkerSub, 0},
        {BuildingKind::Extractor, 12, UiButton::ExtractorWorkerAdd, 12},
        {BuildingKind::Extractor, 5, UiButton::ExtractorWorkerAdd, 6},
    };
    for (const Case& k : cases) {
        AppState s = with_selected(ui_actions_building(k.kind, 0, k.workers));
        ui_actions_press(s, k.id);
        ASSERT_EQ(s.bus.records.size(), 1u) << debug_text(k.id);
        const auto& c = std::get<cmd::SetBuildingCarriers>(s.bus.records[0].command);
        EXPECT_EQ(c.carriers, k.sent) << debug_text(k.id);
        // The command names the building by its place in the frame's list, here the only entry.
        EXPECT_EQ(c.idx, 0u);
    }
    // A worker button on the wrong kind or a foreign building does nothing.
    AppState wrong = with_selected(ui_actions_building(BuildingKind::Extractor, 0, 1));
    // The workshop button needs a fabricator; an extractor is ignored although it has workers of
    // its own.
    ui_actions_press(wrong, UiButton::WorkshopWorkerAdd);
    AppState foreign = with_selected(ui_actions_building(BuildingKind::Fabricator, 1, 1));
    ui_actions_press(foreign, UiButton::WorkshopWorkerAdd);
    // The frame's list is empty here, so index 4 must be checked against its size before the
    // building is read.
    AppState stale;
    stale.selected_building = 4;  // past the frame's list
    ui_actions_press(stale, UiButton::WorkshopWorkerAdd);
    EXPECT_TRUE(wrong.bus.records.empty() && foreign.bus.records.empty() && stale.bus.records.empty());
}

TEST(UiActions, DemolishOutsideANetworkMatchRemovesTheSelection) {
    AppState net = with_selected(ui_actions_building(BuildingKind::Reactor, 0));
    // In a network match the press is dropped whole: no command goes out and the selection
    // survives, so the panel does not lose its building.
    test::join_network_match(net, 0);
    ui_actions_press(net, UiButton::Demolish);
    EXPECT_TRUE(net.bus.records.empty());
    EXPECT_EQ(net.selected_building, std::optional<uint64_t>(0));

    log::Capture cap;
    AppState s = with_selected(ui_actions_building(BuildingKind::Reactor, 0));
    // A second building moves the selection to index 1, so the check on idx below cannot pass with
    // a value that was merely left at zero.
    s.frame_buildings.push_back(ui_actions_building(BuildingKind::Warehouse, 0));
    s.selected_building = 1;
    ui_actions_press(s, UiButton::Demolish);
    ASSERT_EQ(s.bus.records.size(), 1u);
    const auto& c = std::get<cmd::RemoveBuilding>(s.bus.records[0].command);
    EXPECT_EQ(c.faction, 0);
    EXPECT_EQ(c.idx, 1u);
    // The selection goes at the press, before the simulation has carried out the removal; an index
    // kept until then could come to mean another building.
    EXPECT_FALSE(s.selected_building);
    EXPECT_TRUE(cap.contains("СНОС здания #1 — команда в sim"));
}

TEST(UiActions, PadFlyAsksForATargetForFourSeconds) {
    AppState s;
    ui_actions_press(s, UiButton::PadFly);
    EXPECT_TRUE(s.hopper_target_pick);
    EXPECT_EQ(s.status_message, "УКАЖИ ТОЧКУ ПЕРЕЛЕТА ХОППЕРА");
    // An exact comparison is fine because no frame has run yet to count the timer down.
    EXPECT_EQ(s.status_timer, 4.0f);
}

TEST(UiActions, RallyClearOnAnEnemyFactoryOnlyEndsThePick) {
    AppState s = with_selected(ui_actions_building(BuildingKind::TessFactory, 1));
    // The pick holds a building index, so 0 is a pick in progress on the first building and only
    // an empty optional means none.
    s.rally_pick = 0;
    ui_actions_press(s, UiButton::FactoryRallyClear);
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_FALSE(s.rally_pick);

    AppState own = with_selected(ui_actions_building(BuildingKind::TessFactory, 0));
    own.rally_pick = 0;
    ui_actions_press(own, UiButton::FactoryRallyClear);
    ASSERT_EQ(own.bus.records.size(), 1u);
    // A rally command with no point in it is what clears the rally. For side 0's own factory the
    // press sends it and ends the pick as well.
    EXPECT_FALSE(std::get<cmd::SetBuildingRally>(own.bus.records[0].command).rally);
    EXPECT_FALSE(own.rally_pick);
}

TEST(UiActions, FactoryOrdersNeedAWorkingFactory) {
    // A factory half built is still a site and takes no orders, even though its side and kind are
    // right.
    AppState building_site =
        with_selected(ui_actions_building(BuildingKind::TessFactory, 0, 0, BuildingState::construction(0.5f)));
    ui_actions_press(building_site, UiButton::OrderTessarin);
    EXPECT_TRUE(building_site.bus.records.empty());
    // Side 1's factory accepts the order, unlike the rally and worker buttons, which act for side
    // 0 only. The order's faction comes from the building, while the origin remote(3) travels
    // separately in the record.
    AppState s = with_selected(ui_actions_building(BuildingKind::TessFactory, 1));
    ui_actions_press(s, UiButton::OrderTessarin, CommandOrigin::remote(3));
    ASSERT_EQ(s.bus.records.size(), 1u);
    EXPECT_EQ(std::get<cmd::QueueTessarin>(s.bus.records[0].command).faction, 1);
    EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::remote(3));
}

TEST(UiActions, ClearSelectPushesItsThreeCommandsInOrder) {
    AppState s;
    ui_actions_press(s, UiButton::ClearSelect);
    // The two empty options mean select nothing. Comparing the full list fixes both the order and
    // the count, so an extra or a missing command fails too.
    EXPECT_EQ(queued(s), (std::vector<std::string>{debug_text(Command{cmd::ClearSelection{}}),
                                                   debug_text(Command{cmd::SelectBuilding{std::nullopt}}),
                                                   debug_text(Command{cmd::SelectDeposit{std::nullopt}})}));
}

TEST(UiActions, MenuOpenPausesAndLeavesBuildMode) {
    AppState s;
    // A real simulation thread is needed because the menu pauses the thread itself, and the
    // playing flag alone would not show that.
    s.sim_thread = sim_thread::SimThread::spawn(Simulation::create(0, 7, glm::vec3(SITE)), sim_thread::WorldOrigin{});
    s.playing = true;
    // Set beforehand to show that opening the menu withdraws a quit question left from earlier.
    s.quit_confirm = true;
    s.build_mode = true;
    ui_actions_press(s, UiButton::MenuOpen);
    EXPECT_TRUE(s.sim_thread->paused());
    EXPECT_FALSE(s.playing);
    EXPECT_FALSE(s.quit_confirm);
    EXPECT_FALSE(s.build_mode);
    ui_actions_press(s, UiButton::GameResume);
    EXPECT_FALSE(s.sim_thread->paused());
    EXPECT_TRUE(s.playing);
}

TEST(UiActions, QuitToTheMenuStopsTheGameAndKeepsTheMode) {
    AppState s;
    s.sim_thread = sim_thread::SimThread::spawn(Simulation::create(0, 7, glm::vec3(SITE)), sim_thread::WorldOrigin{});
    s.playing = true;
    s.game_mode = GameMode::AiVsAi;
    // The fields from here on get values the menu must not inherit, so each check after the quit
    // sees a real reset and not a default that was there all along.
    s.save_menu_mode = 0;
    s.view_mode = ViewMode::FirstPerson;
    s.ui.catalogue_open = true;
    s.follow_mode = true;
    s.frame_buildings = {ui_actions_building(BuildingKind::Reactor, 0)};
    s.selected_building = 0;
    s.audio->wind_gain = audio::make_gain_cell(0.7f);
    s.audio->engine_gain = audio::make_gain_cell(0.3f);
    // The first press only raises the question; the game goes on until GameQuitYes. That second
    // press drops the thread and the simulation together and clears the frame's buildings along
    // with the selection that indexes them.
    ui_actions_press(s, UiButton::GameQuit);
    EXPECT_TRUE(s.quit_confirm);
    ui_actions_press(s, UiButton::GameQuitYes);
    EXPECT_FALSE(s.quit_confirm);
    EXPECT_FALSE(s.sim_thread);
    EXPECT_FALSE(s.sim);
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.save_menu_mode, 2);
    EXPECT_EQ(s.view_mode, ViewMode::Strategic);
    EXPECT_FALSE(s.ui.catalogue_open);
    EXPECT_FALSE(s.follow_mode);
    EXPECT_TRUE(s.frame_buildings.empty());
    EXPECT_FALSE(s.selected_building);
    // The cells are set to zero, not just forgotten, so wind and engine sound do not carry on in
    // the menu.
    EXPECT_EQ(s.audio->wind_gain->load(), 0.0f);
    EXPECT_EQ(s.audio->engine_gain->load(), 0.0f);
    EXPECT_EQ(s.game_mode, GameMode::AiVsAi);
}

// Quitting keeps the mode; Play then starts the player's own game against the AI, not another
// game between two AIs.
TEST(UiActions, PlayAfterAWatchedGameStartsThePlayersOwnGame) {
    env::Override seed("VESK_SEED", "42");
    // Unset for the test, so the mode can come only from the buttons pressed.
    env::Override no_aivsai("VESK_AIVSAI", std::nullopt);
    AppState s;
    ui_actions_press(s, UiButton::ModeAiVsAi);
    ASSERT_TRUE(s.playing && s.sim);
    EXPECT_EQ(app::side_labels(s).own, "ИИ-КОМАНДИР 1");
    EXPECT_TRUE(s.sim->ai_commanders[0].has_value());
    // Confirming works without GameQuit before it: the handler does not require the question to be
    // open.
    ui_actions_press(s, UiButton::GameQuitYes);
    EXPECT_EQ(s.game_mode, GameMode::AiVsAi);

    ui_actions_press(s, UiButton::MenuPlay);
    ASSERT_TRUE(s.playing && s.sim);
    EXPECT_EQ(s.game_mode, GameMode::PlayerVsAi);
    EXPECT_FALSE(s.sim->ai_commanders[0].has_value()) << "side 0 is the player's";
    EXPECT_TRUE(s.sim->ai_commanders[1].has_value()) << "against the AI";
    // The snapshot is empty, so the player's name must follow from the app's mode and not from
    // anything in the world.
    EXPECT_EQ(app::hud_inputs(s, WorldSnapshot{}).player.name, "ИГРОК");
    s.return_to_main_menu();
}

TEST(UiActions, HudAndCatalogueToggles) {
    log::Capture cap;
    AppState s;
    // The digits are optional in the state; they are filled in here so that the toggle has
    // something to show and hide.
    s.hud_digits = HudDigits::cpu_only();
    EXPECT_TRUE(s.ui.hud_collapsed);
    // The digits take the value the collapsed flag had before the flip. Starting collapsed, the
    // flag goes from true to false and visible becomes true; the next press does the reverse.
    // Reading the flag after the flip would invert both.
    ui_actions_press(s, UiButton::HudToggle);
    EXPECT_FALSE(s.ui.hud_collapsed);
    EXPECT_TRUE(s.hud_digits->visible);  // the old collapsed value
    ui_actions_press(s, UiButton::HudToggle);
    EXPECT_TRUE(s.ui.hud_collapsed);
    EXPECT_FALSE(s.hud_digits->visible);
    ui_actions_press(s, UiButton::BuildPanelToggle);
    EXPECT_TRUE(s.ui.catalogue_open);
    EXPECT_TRUE(cap.contains("Панель строительства: открыта"));
    ui_actions_press(s, UiButton::BuildPanelToggle);
    EXPECT_TRUE(cap.contains("Панель строительства: скрыта"));
}

TEST(UiRouting, PressesActBetweenTheWorldCommandsAroundThem) {
    AppState s;
    s.sim = Simulation::create(2, 7, glm::vec3(SITE));
    log::Capture cap;
    auto& lg = log::target("vesk");
    // The logger is shared by the whole process, so its level is remembered and put back once the
    // bus has run. Trace is needed for the bus lines that the order is read from.
    const auto was = lg.level();
    lg.set_level(log::Level::trace);
    s.bus.push(cmd::Move{DVec3(0.0, 0.0, 1.0)}, CommandOrigin::pc());
    s.bus.push(cmd::UiPress{UiButton::HudToggle}, CommandOrigin::pc());
    s.bus.push(cmd::Move{DVec3(1.0, 0.0, 0.0)}, CommandOrigin::pc());
    s.bus_exec();
    lg.set_level(was);
    EXPECT_FALSE(s.ui.hud_collapsed);
    std::vector<std::string> order;
    // The order is rebuilt from the log: world commands are written as BUS→sim and presses as
    // BUS→мир. Handling all the moves first would give Move, Move, UiPress, which the comparison
    // rejects.
    for (const std::string& line : cap.lines()) {
        if (line.find("BUS→sim Move") != std::string::npos) order.push_back("Move");
        if (line.find("BUS→мир UiPress") != std::string::npos) order.push_back("UiPress");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Move", "UiPress", "Move"}));
}

TEST(UiRouting, MainMenuListsItsSixButtonsAndAnEmptyScreenNone) {
    AppState s;
    EXPECT_EQ(std::get<reply::Ui>(s.bus_query(query::UiList{})).json, "[]");
    // Drawing the menu is what registers its buttons; the same query gave an empty list a moment
    // ago.
    menu::draw_main_menu(s.ui, 1280, 720, 0);
    const std::string json = std::get<reply::Ui>(s.bus_query(query::UiList{})).json;
    std::vector<size_t> at;
    for (std::string_view name : {"MenuPlay", "LoadMenuOpen", "MenuNet", "MenuModes", "MenuSettings", "MenuExit"})
        at.push_back(json.find(fmt::format("\"id\":\"{}\"", name)));
    // A name that is not found gives npos, the largest size_t, which breaks the sort if any found
    // name follows it. The brace count then holds the list to six objects.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), 6);
    EXPECT_NE(json.find(R"("y1":673.2)"), std::string::npos);  // the last button's bottom, shortest form
}

TEST(UiRouting, SyntheticPressUsesTheButtonOnScreen) {
    AppState s;
    // With nothing drawn there is no button to press, so the call reports false. press_ui_button
    // meets the same case silently, leaving the queue empty and the screen closed.
    EXPECT_FALSE(s.try_press_ui_button(UiButton::MenuModes));
    s.press_ui_button(UiButton::MenuModes);
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_FALSE(s.modes_open);
    menu::draw_main_menu(s.ui, 1280, 720, 0);
    EXPECT_TRUE(s.try_press_ui_button(UiButton::MenuModes));
    EXPECT_TRUE(s.modes_open);  // executed before returning
    EXPECT_EQ(s.ui.pressed, std::optional<UiButton>(UiButton::MenuModes));
}

// The indexed buttons are pressed by kind and index: the slot or row asked for, or none.
TEST(UiRouting, SyntheticPressOfASlotOrBrowserRowMatchesItsIndex) {
    struct Case {
        UiButton id;
        bool drawn;
    };
    const Case cases[] = {
        {UiButton::save_load_slot(0), true}, {UiButton::save_load_slot(2), true}, {UiButton::save_load_slot(5), false},
        {UiButton::browse_item(0), true},    {UiButton::browse_item(1), true},    {UiButton::browse_item(3), false},
    };
    for (const Case& c : cases) {
        AppState s;
        s.ui.begin(1280, 720);
        // Two columns of three, each button 90 high with a gap of 10. A slot and a row share every
        // index, so a match on the index alone could pick the wrong kind.
        for (uint8_t i = 0; i < 3; ++i) {
            const float y = 100.0f * static_cast<float>(i);
            s.ui.add_button(0, y, 600, y + 90, UiButton::save_load_slot(i));
            s.ui.add_button(640, y, 1240, y + 90, UiButton::browse_item(i));
        }
        // A match on the kind alone would accept slot 5 and press slot 0 for slot 2. Browser row 3
        // is the first index past those drawn.
        EXPECT_EQ(s.try_press_ui_button(c.id), c.drawn) << debug_text(c.id);
        const std::optional<UiButton> want = c.drawn ? std::optional<UiButton>(c.id) : std::nullopt;
        EXPECT_EQ(s.ui.pressed, want) << debug_text(c.id);
    }
}

TEST(UiRouting, PointerPressOffTheButtonsPushesNothing) {
    AppState s;
    menu::draw_main_menu(s.ui, 1280, 720, 0);
    // Normalised coordinates with y upwards: on 1280 by 720 this is about pixel (6, 4), in the top
    // left corner and clear of the menu.
    s.pointer_press({-0.99f, 0.99f}, CommandOrigin::pc());
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_FALSE(s.ui.pressed);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(UiRouting, ThrottlePressSendsItsSliderValueInsteadOfAPress) {
    AppState s;
    s.ui.begin(100, 100);
    s.ui.add_button(0, 20, 10, 60, UiButton::HopperThrottle);
    // The press lands at x = 2.5 and y = 30 on the 100 by 100 screen, inside the slider that spans
    // y 20 to 60. The value grows upwards from the bottom edge: (60 - 30) / 40 = 0.75.
    s.pointer_press({-0.95f, 1.0f - 2.0f * 30.0f / 100.0f}, CommandOrigin::mobile());
    ASSERT_EQ(s.bus.records.size(), 1u);
    const auto& v = std::get<cmd::UiValue>(s.bus.records[0].command);
    EXPECT_EQ(v.id, UiButton(UiButton::HopperThrottle));
    EXPECT_FLOAT_EQ(v.value, 0.75f);
    EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::mobile());
    // A slider press leaves no pressed button behind, unlike an ordinary one.
    EXPECT_FALSE(s.ui.pressed);
}

}  // namespace
}  // namespace vesk
