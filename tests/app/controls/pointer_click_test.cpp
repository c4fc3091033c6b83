// Clicks and taps of the strategic view over a small in-process world on flat ground: what
// they push, the refusals they show, and what a spectator may not do.

#include <gtest/gtest.h>

#include <memory>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/hud/projections.h"
#include "scatter/rocks.h"

#include "app/ground_points.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

// A state ready for picking without a window or frame loop: surface size, terrain, simulation,
// camera and an empty button list are set by hand. The camera looks at the site, where the tests
// put their targets, so these project onto the screen. Clicks only push records; nothing is
// carried out unless a test calls bus_exec.
struct ClickWorld {
    AppState s;
    ClickWorld() {
        s.gpu.config.width = 1280;
        s.gpu.config.height = 800;
        s.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
        s.sim = Simulation::create(0, 7, glm::vec3(SITE));  // one unit of side 0 at the site
        s.camera.focus = SITE;
        s.camera.distance = 600.0;
        // Equal to the current distance, so no zoom is under way that would move the projection.
        s.camera.target_distance = 600.0;
        s.camera.ground = s.terrain->height_at(SITE);
        s.ui.begin(1280, 800);
    }
    // The NDC point of a ground point.
    glm::vec2 at(const DVec3& n) const {
        // The unit direction n is stretched to the ground's height before projecting. The result
        // is dereferenced unchecked, so n must be a point the camera can project.
        return *app::screen_projection(s).ndc(n * (R + s.terrain->height_at(n)));
    }
    // The building is operational at once, with no construction to wait for. The returned
    // reference is into the simulation's own list and should not be kept across another add.
    Building& add(BuildingKind kind, const DVec3& n, uint8_t side) {
        Building b = Building::create(kind, n, DVec3(0.0, 1.0, 0.0), BuildingState::operational());
        b.faction = side;
        s.sim->add_building(b);
        // The commands' building indices refer to the frame lists, so these must be renewed after
        // the world changes.
        s.refresh_frame_lists();
        return s.sim->buildings.back();
    }
    void deposit(const DVec3& n) {
        Deposit d;
        d.normal = n;
        d.radius_m = 15.0;
        // The deposit starts full.
        d.max = d.amount = 100.0f;
        s.sim->deposits.push_back(d);
        s.refresh_frame_lists();
    }
    // Goes through the bus like a player's selection and is executed at once, so the bus is empty
    // again for the click under test.
    void select_unit() {
        s.bus.push(cmd::Select{{0}, false}, CommandOrigin::pc());
        s.bus_exec();
    }
    // The waiting commands as text, for failure messages.
    std::vector<std::string> pushed() const {
        std::vector<std::string> out;
        for (const BusRecord& r : s.bus.records) out.push_back(std::string(debug_text(r.command)));
        return out;
    }
};

TEST(PointerClick, RightClickOnAnEnemyBuildingAttacksIt) {
    ClickWorld w;
    w.add(BuildingKind::Reactor, east_of(SITE, 150.0), 1);
    w.s.pointer_click(pointer::RightClick{w.at(east_of(SITE, 150.0))}, CommandOrigin::pc());
    ASSERT_EQ(w.s.bus.records.size(), 1u);
    // The building was added last, so it has the last index of the frame list.
    EXPECT_EQ(std::get<cmd::AttackBuilding>(w.s.bus.records[0].command).building, w.s.frame_buildings.size() - 1);
    EXPECT_EQ(w.s.bus.records[0].origin, CommandOrigin::pc());
}

TEST(PointerClick, RightClickOnADepositGathersWithTheSelection) {
    ClickWorld w;
    w.deposit(east_of(SITE, -150.0));
    // Nothing is selected here, and the right click still sends Gather, with no unit ids in it.
    w.s.pointer_click(pointer::RightClick{w.at(east_of(SITE, -150.0))}, CommandOrigin::mobile());
    ASSERT_EQ(w.s.bus.records.size(), 1u);
    const auto& g = std::get<cmd::Gather>(w.s.bus.records[0].command);
    EXPECT_EQ(g.faction, 0);
    EXPECT_TRUE(g.ids.empty());
    EXPECT_EQ(g.deposit, 0u);
    EXPECT_EQ(w.s.bus.records[0].origin, CommandOrigin::mobile());
}

TEST(PointerClick, LeftClickOnADepositSelectsItOrGathers) {
    ClickWorld w;
    w.deposit(east_of(SITE, -150.0));
    const glm::vec2 p = w.at(east_of(SITE, -150.0));
    w.s.pointer_click(pointer::Click{p}, CommandOrigin::pc());
    // With no unit selected the click is a selection: the deposit is chosen first, then the
    // building and the units are deselected.
    ASSERT_EQ(w.s.bus.records.size(), 3u);
    EXPECT_EQ(std::get<cmd::SelectDeposit>(w.s.bus.records[0].command).idx, std::optional<uint64_t>(0));
    EXPECT_EQ(std::get<cmd::SelectBuilding>(w.s.bus.records[1].command).idx, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<cmd::ClearSelection>(w.s.bus.records[2].command));
    // Without this, select_unit would execute the three waiting commands together with its own.
    w.s.bus.take();
    w.select_unit();
    // The same point now gives one Gather, because a unit is selected; a tap follows the same path
    // as a click.
    w.s.pointer_click(pointer::Tap{p}, CommandOrigin::mobile());
    ASSERT_EQ(w.s.bus.records.size(), 1u);
    EXPECT_EQ(std::get<cmd::Gather>(w.s.bus.records[0].command).deposit, 0u);
}

TEST(PointerClick, RallyPointOnARockIsRefusedAndTheChoiceStays) {
    ClickWorld w;
    w.s.rock_seed = 42;
    // The same seed as in the state, so the rocks found here are the ones the click is checked
    // against. Dividing metres by R turns the radius into an angle: 250 m on the ground.
    const auto rocks = scatter::rocks_in_radius(42, SITE, 250.0 / R);
    ASSERT_FALSE(rocks.empty());
    // Zero is a real building index, so a pending choice must be told by the optional holding a
    // value, not by the number.
    w.s.rally_pick = 0;
    w.s.pointer_click(pointer::Click{w.at(rocks[0].centre)}, CommandOrigin::pc());
    EXPECT_TRUE(w.s.bus.records.empty());
    EXPECT_EQ(w.s.status_message, "ТОЧКУ СПАВНА НЕЛЬЗЯ НА КАМЕНЬ");
    EXPECT_FLOAT_EQ(w.s.status_timer, 2.5f);
    // The refusal keeps the choice open, so the next click can still place the point.
    EXPECT_EQ(w.s.rally_pick, std::optional<uint64_t>(0));
}

TEST(PointerClick, RallyPointOnClearGroundIsSentAndTheChoiceEnds) {
    ClickWorld w;
    w.s.rally_pick = 3;
    w.s.pointer_click(pointer::RightClick{w.at(east_of(SITE, 60.0))}, CommandOrigin::pc());
    ASSERT_EQ(w.s.bus.records.size(), 1u);
    const auto& r = std::get<cmd::SetBuildingRally>(w.s.bus.records[0].command);
    EXPECT_EQ(r.idx, 3u);
    ASSERT_TRUE(r.rally);
    // The point went to the screen and back to the ground in between, so it is compared within a
    // metre and not exactly.
    EXPECT_LT(ground_distance_m(*r.rally, east_of(SITE, 60.0)), 1.0);
    EXPECT_FALSE(w.s.rally_pick);
}

TEST(PointerClick, MoveOntoABuildingIsDropped) {
    ClickWorld w;
    // The building is on the unit's own side, so the click counts as a move and not as an attack.
    w.add(BuildingKind::Warehouse, east_of(SITE, 150.0), 0);
    w.select_unit();
    w.s.pointer_click(pointer::RightClick{w.at(east_of(SITE, 150.0))}, CommandOrigin::pc());
    EXPECT_TRUE(w.s.bus.records.empty()) << testing::PrintToString(w.pushed());
    EXPECT_EQ(w.s.status_message, "НЕЛЬЗЯ: В ТОЧКЕ ЗДАНИЕ — ТЕССАРИНЫ ТУДА НЕ ПРОЙДУТ");
    EXPECT_FLOAT_EQ(w.s.status_timer, 2.5f);
}

TEST(PointerClick, HopperTargetPickLaunchesAtTheGroundPoint) {
    for (const bool tap : {false, true}) {
        ClickWorld w;
        // While this is set, a click on the ground means a launch target; the tap and the right
        // click must both honour it.
        w.s.hopper_target_pick = true;
        const glm::vec2 p = w.at(east_of(SITE, 100.0));
        if (tap) w.s.pointer_click(pointer::Tap{p}, CommandOrigin::mobile());
        else w.s.pointer_click(pointer::RightClick{p}, CommandOrigin::pc());
        ASSERT_EQ(w.s.bus.records.size(), 1u);
        const auto& launch = std::get<cmd::HopperLaunch>(w.s.bus.records[0].command);
        EXPECT_EQ(launch.faction, 0);
        EXPECT_LT(ground_distance_m(launch.target, east_of(SITE, 100.0)), 1.0);
        EXPECT_EQ(w.s.status_message, "ХОППЕР: СТАРТ");
        EXPECT_FLOAT_EQ(w.s.status_timer, 3.0f);
        // The choice serves one launch, and the next click has its usual meaning again.
        EXPECT_FALSE(w.s.hopper_target_pick);
    }
}

TEST(PointerClick, SpectatorPressesOnlyTheWatchingButtonsAndRightClicksNothing) {
    ClickWorld w;
    w.s.ai_vs_ai_observer = true;
    const UiButtonKind blocked[] = {
        UiButtonKind::FirstPersonToggle, UiButtonKind::FpFire, UiButtonKind::FpExit, UiButtonKind::HopperRcsUp,
        UiButtonKind::HopperRcsDown, UiButtonKind::HopperRollLeft, UiButtonKind::HopperRollRight,
        UiButtonKind::BuildPanelToggle, UiButtonKind::BuildMainBase, UiButtonKind::BuildReactor,
        UiButtonKind::BuildExtractor, UiButtonKind::BuildFabricator, UiButtonKind::BuildTessFactory,
        UiButtonKind::BuildWarehouse, UiButtonKind::BuildLandingPad, UiButtonKind::BuildFuelPlant,
        UiButtonKind::BuildCompressor, UiButtonKind::BuildElectrolyzer, UiButtonKind::BuildSabatier,
        UiButtonKind::Demolish, UiButtonKind::OrderTessarin, UiButtonKind::WorkshopToggle, UiButtonKind::PadBoard,
        UiButtonKind::PadFly, UiButtonKind::PadUnload, UiButtonKind::PadCockpit, UiButtonKind::HopperThrottle,
        UiButtonKind::HopperAutoTrim, UiButtonKind::HopperAutoLand, UiButtonKind::WorkshopWorkerAdd,
        UiButtonKind::WorkshopWorkerSub, UiButtonKind::ExtractorWorkerAdd, UiButtonKind::ExtractorWorkerSub,
        UiButtonKind::DebugSpawn, UiButtonKind::FactoryRallySet, UiButtonKind::FactoryRallyClear,
    };
    // Guards the list itself: an entry lost while editing would otherwise go unnoticed.
    ASSERT_EQ(std::size(blocked), 36u);
    for (const UiButtonKind k : blocked) {
        // Starts a new button list, so the button of the previous round cannot take the press.
        w.s.ui.begin(1280, 800);
        // The button covers the whole surface and the press is at its centre, so an empty bus
        // means a refusal and not a miss.
        w.s.ui.add_button(0.0f, 0.0f, 1280.0f, 800.0f, k);
        w.s.pointer_click(pointer::Press{{0.0f, 0.0f}}, CommandOrigin::pc());
        EXPECT_TRUE(w.s.bus.records.empty()) << debug_name(k);
    }
    // The same set-up with buttons a spectator may press shows that the empty bus above comes from
    // the filter. OrderTessarinSub passes although OrderTessarin is blocked.
    for (const UiButtonKind k : {UiButtonKind::OrderTessarinSub, UiButtonKind::HudToggle}) {
        w.s.ui.begin(1280, 800);
        w.s.ui.add_button(0.0f, 0.0f, 1280.0f, 800.0f, k);
        w.s.pointer_click(pointer::Press{{0.0f, 0.0f}}, CommandOrigin::pc());
        ASSERT_EQ(w.s.bus.records.size(), 1u) << debug_name(k);
        EXPECT_EQ(std::get<cmd::UiPress>(w.s.bus.records[0].command).id.kind, k);
        // Emptied for the next round and for the right click below, which expects no records.
        w.s.bus.take();
    }
    w.add(BuildingKind::Reactor, east_of(SITE, 150.0), 1);
    // The same click sends AttackBuilding for a player, as the first test shows.
    w.s.pointer_click(pointer::RightClick{w.at(east_of(SITE, 150.0))}, CommandOrigin::pc());
    EXPECT_TRUE(w.s.bus.records.empty());
}

TEST(PointerClick, ClickOrBoxOverARiderSelectsNothing) {
    ClickWorld w;
    // The position is read before the unit's state is changed, so both the click and the box are
    // aimed where it stood.
    const DVec3 unit = w.s.sim->snapshot().normal[0];
    w.s.sim->units.state[0] = UNIT_DEAD;  // aboard a hopper: state 3 in the snapshot
    const glm::vec2 p = w.at(unit);
    w.s.pointer_click(pointer::Click{p}, CommandOrigin::pc());
    // A box 0.1 wide in NDC with the unit in its middle, so a selectable unit would certainly be
    // inside.
    w.s.pointer_click(pointer::Rect{false, p - glm::vec2(0.05f), p + glm::vec2(0.05f)}, CommandOrigin::pc());
    // Other commands may be sent, and a Select as well, as long as it names no unit.
    for (const BusRecord& r : w.s.bus.records)
        if (const auto* sel = std::get_if<cmd::Select>(&r.command)) {
            EXPECT_TRUE(sel->ids.empty());
        }
}

}  // namespace
}  // namespace vesk
