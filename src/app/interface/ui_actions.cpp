// The interface dispatcher: every press of an interface button ends here, drained from the bus
// as UiPress in queue order. Screens only draw and register; the effects live in this file.

#include <algorithm>

#include "app/app_state.h"
#include "app/controls/view_modes.h"
#include "app/render/effect_renderers.h"
#include "app/interface/llm_picker_actions.h"
#include "app/interface/lobby_actions.h"
#include "app/interface/ui_actions_menus.h"
#include "app/remote/net_frame.h"
#include "app/state/sim_pause.h"
#include "core/log.h"
#include "hud/hud_digits.h"
#include "world/building_frame.h"

namespace vesk {

namespace {

log::Target& ui_actions_lg() { return log::target("vesk"); }

template <class... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
    // The level is tested first, so a message that would not be logged is not formatted.
    if (ui_actions_lg().should_log(log::Level::info)) ui_actions_lg().info(f, std::forward<Args>(args)...);
}

constexpr float PAD_FLY_ALERT_S = 4.0f;
constexpr double UI_ACTIONS_FOLLOW_MAX_DISTANCE_M = 600.0;
// These caps bind the add buttons; the subtract buttons stop at 0.
constexpr uint32_t WORKSHOP_MAX_WORKERS = 20;
constexpr uint32_t EXTRACTOR_MAX_WORKERS = 12;
constexpr uint32_t DEBUG_SPAWN_COUNT = 1000;

// Any one of the three is enough, so a world counts as loaded both before and after it moves onto
// the simulation thread.
bool ui_actions_world_loaded(const AppState& app) { return app.terrain != nullptr || app.sim_thread || app.sim; }

// The world start of a game from the menu, with its loading screen. The frame that ran this
// press goes on as a playing frame and moves the world onto the simulation thread.
bool start_world_from_menu(AppState& app) {
    // Success is judged by whether a world exists afterwards. When it does not, the callers return
    // before they set `playing`, and the menu stays.
    app.start_world(true);
    return ui_actions_world_loaded(app);
}

// Serves one press and holds references, so it must not outlive the call. Orders to the world go
// onto the bus as commands, while interface state such as open panels and prompts is changed in
// place.
struct Dispatch {
    AppState& app;
    const CommandOrigin& origin;

    // A command carries the origin of the press that caused it. It is queued rather than run here,
    // so the lines after a push still see the state from before it.
    void push(Command c) { app.bus.push(std::move(c), origin); }

    // The selected building when it is in the frame's list.
    const Building* selected() const {
        // The stored index can outlast the list it was taken from, hence the range check. The
        // pointer leads into `frame_buildings` and is good only until that list changes.
        if (!app.selected_building || *app.selected_building >= app.frame_buildings.size()) return nullptr;
        return &app.frame_buildings[*app.selected_building];
    }
    // A non-null result also proves that `selected_building` holds a value, which is why callers
    // dereference it without testing again.
    const Building* selected_own(BuildingKind kind) const {
        const Building* b = selected();
        return b && b->faction == 0 && b->kind == kind ? b : nullptr;
    }

    // A world that Play starts is the player's own game against the AI, whichever mode the
    // last game had; a world left through the pause menu is resumed as it is.
    void play() {
        if (!ui_actions_world_loaded(app)) {
            app.game_mode = GameMode::PlayerVsAi;
            if (!start_world_from_menu(app)) return;
            // Only a world started just now moves the camera to a unit; a resumed one keeps its
            // view.
            if (!app::network_match(app)) app.focus_first_unit(0);
        }
        app.playing = true;
    }

    // Unlike Play, this does nothing while a world is loaded, so a paused game is neither resumed
    // nor replaced. The modes screen closes before the start, so a failed start leaves it closed.
    void mode_ai_vs_ai() {
        if (ui_actions_world_loaded(app)) return;
        app.game_mode = GameMode::AiVsAi;
        app.modes_open = false;
        if (!start_world_from_menu(app)) return;
        app.focus_first_unit(0);
        app.playing = true;
    }

    void set_paused(bool paused) {
        // In a network match the request is dropped, so opening the menu does not pause the game.
        if (!app::network_match(app)) set_sim_paused(app, paused);
    }

    void build_button(UiButton id) {
        // The kind is the button's distance from BuildMainBase, so the build buttons and
        // BuildingKind must keep the same order. Pressing the kind already being placed cancels
        // it; pressing another begins that one.
        const auto kind = static_cast<BuildingKind>(id.number() - UiButton(UiButton::BuildMainBase).number());
        if (app.build_mode && app.build_kind == kind) push(cmd::BuildCancel{});
        else push(cmd::BuildBegin{kind});
    }

    void demolish() {
        if (app::network_match(app)) return;
        const Building* b = selected();
        if (!b || b->faction != 0) return;
        // Copied out because the selection is cleared before the log line uses the number.
        const uint64_t idx = *app.selected_building;
        push(cmd::RemoveBuilding{0, idx});
        app.selected_building.reset();
        info("СНОС здания #{} — команда в sim", idx);
    }

    // An operational factory of either side.
    const Building* selected_working_factory() const {
        const Building* b = selected();
        return b && b->kind == BuildingKind::TessFactory && b->state.is_operational() ? b : nullptr;
    }

    void order_tessarin(bool add) {
        const Building* b = selected_working_factory();
        if (!b) return;
        // The commands carry no building index: faction and gate are what tell the factory.
        // Ordering and cancelling must therefore take the gate from the same calculation.
        const GateRally frame = building_frame(*b);
        if (add) {
            push(cmd::QueueTessarin{b->faction, frame.gate, frame.rally});
            info("ЗАКАЗ тессарины на фабрике (спавн у ворот через шину)");
        } else {
            push(cmd::UnqueueTessarin{b->faction, frame.gate});
            info("ОТМЕНА заказа тессарины на фабрике (через шину)");
        }
    }

    void workers(BuildingKind kind, int step, uint32_t most) {
        const Building* b = selected_own(kind);
        if (!b) return;
        // The command carries the new total, not a step. With a cap of 20, adding turns 19 into 20
        // and leaves 20 as it is. Zero is tested before subtracting because the count is unsigned
        // and would wrap to a huge number.
        const uint32_t n = step > 0 ? std::min(b->carriers + 1, most) : (b->carriers > 0 ? b->carriers - 1 : 0);
        push(cmd::SetBuildingCarriers{0, *app.selected_building, n});
    }

    void run(UiButton id) {
        using K = UiButtonKind;
        switch (id.kind) {
            case K::MenuPlay: play(); break;
            case K::MenuExit: app.quit = true; break;
            case K::MenuOpen:
                // The world stays loaded behind the menu. Build mode ends here, and the quit
                // question is lowered so that the menu does not open with it showing.
                app.end_build_mode();
                set_paused(true);
                app.playing = false;
                app.quit_confirm = false;
                break;
            case K::GameResume:
                app.playing = true;
                app.quit_confirm = false;
                set_paused(false);
                break;
            // Quitting takes two presses: this one only raises the question, and GameQuitYes drops
            // the world.
            case K::GameQuit: app.quit_confirm = true; break;
            case K::GameQuitYes:
                app.quit_confirm = false;
                app.return_to_main_menu();
                break;
            case K::GameQuitNo: app.quit_confirm = false; break;
            case K::MenuModes: app.modes_open = true; break;
            case K::ModesBack:
                app.modes_open = false;
                app.llm_picker_open = false;
                break;
            case K::ModeAiVsAi: mode_ai_vs_ai(); break;
            case K::MenuNet:
                if (!app::network_match(app)) app::open_lobby(app);
                break;

            case K::FollowToggle:
                // Beyond 600 m the press is ignored both ways, so following that is already on
                // cannot be switched off from there.
                if (app.camera.distance <= UI_ACTIONS_FOLLOW_MAX_DISTANCE_M) app.follow_mode = !app.follow_mode;
                break;
            case K::HudToggle:
                // Must come before the flip: the old collapsed value equals the new visibility.
                // Collapsed true means the HUD is about to open, so the digits are shown.
                if (app.hud_digits) app.hud_digits->visible = app.ui.hud_collapsed;
                app.ui.hud_collapsed = !app.ui.hud_collapsed;
                break;
            case K::StatusBubblesToggle: app::toggle_status_windows(app); break;
            case K::BuildingBarsToggle: app::toggle_building_bars(app); break;
            case K::BuildPanelToggle:
                app.ui.catalogue_open = !app.ui.catalogue_open;
                info("Панель строительства: {}", app.ui.catalogue_open ? "открыта" : "скрыта");
                break;
            case K::HopperHelp:
                app.help_list_open = !app.help_list_open;
                app.list_scroll = 0.0f;
                app.list_dragging = false;
                break;

            case K::PadBoard:
                push(cmd::HopperBoard{app.own_side, app.selected_building.value_or(0), {}});
                break;
            case K::PadFly:
                // No flight is ordered yet; the press arms the choice of a target. The 4 seconds
                // limit the prompt, and the flag is not tied to them here.
                app.hopper_target_pick = true;
                app.status_message = "УКАЖИ ТОЧКУ ПЕРЕЛЕТА ХОППЕРА";
                app.status_timer = PAD_FLY_ALERT_S;
                break;
            case K::PadUnload: push(cmd::HopperUnload{app.own_side}); break;
            case K::HopperAutoLand:
                // Passed on only from a cockpit that is not already being left.
                if (app.cockpit && app.cockpit_session.phase != CockpitPhase::Leaving) push(cmd::HopperAutoLand{0});
                break;

            case K::BuildMainBase:
            case K::BuildReactor:
            case K::BuildExtractor:
            case K::BuildFabricator:
            case K::BuildTessFactory:
            case K::BuildWarehouse:
            case K::BuildLandingPad:
            case K::BuildFuelPlant:
            case K::BuildCompressor:
            case K::BuildElectrolyzer:
            case K::BuildSabatier: build_button(id); break;
            case K::Demolish: demolish(); break;
            case K::OrderTessarin: order_tessarin(true); break;
            case K::OrderTessarinSub: order_tessarin(false); break;
            case K::WorkshopToggle:
                if (const Building* b = selected_own(BuildingKind::Fabricator))
                    push(cmd::SetBuildingEnabled{0, *app.selected_building, b->enabled == 0});
                break;
            case K::WorkshopWorkerAdd: workers(BuildingKind::Fabricator, 1, WORKSHOP_MAX_WORKERS); break;
            case K::WorkshopWorkerSub: workers(BuildingKind::Fabricator, -1, WORKSHOP_MAX_WORKERS); break;
            case K::ExtractorWorkerAdd: workers(BuildingKind::Extractor, 1, EXTRACTOR_MAX_WORKERS); break;
            case K::ExtractorWorkerSub: workers(BuildingKind::Extractor, -1, EXTRACTOR_MAX_WORKERS); break;
            case K::FactoryRallySet: {
                const Building* b = selected_own(BuildingKind::TessFactory);
                if (!b || !b->state.is_operational()) break;
                // Remembers which factory awaits a point and sends no command. The choice is
                // refused for a factory that is not operational.
                app.rally_pick = *app.selected_building;
                info("Фабрика #{}: укажи точку спавна (ПКМ — отмена)", *app.selected_building);
                break;
            }
            case K::FactoryRallyClear:
                if (!app.selected_building) break;
                // The command goes out only for the player's own factory, but a pending pick is
                // dropped whichever building is selected. With no building selected, the break
                // above leaves the pick as it was.
                if (selected_own(BuildingKind::TessFactory))
                    push(cmd::SetBuildingRally{0, *app.selected_building, std::nullopt});
                app.rally_pick.reset();
                break;
            case K::ClearSelect:
                // Units, the building and the deposit are separate selections, so each needs its
                // own command.
                push(cmd::ClearSelection{});
                push(cmd::SelectBuilding{std::nullopt});
                push(cmd::SelectDeposit{std::nullopt});
                break;
            case K::FirstPersonToggle:
            case K::FpFire:
            case K::FpExit:
            case K::PadCockpit:
            case K::HopperCamNose:
            case K::HopperCamRight:
            case K::HopperCamRear:
            case K::HopperCamLeft:
            case K::HopperCamDown:
            case K::HopperAutoTrim: app::view_mode_press(app, id, origin); break;
            case K::DebugSpawn:
                push(cmd::DebugSpawn{app.camera.focus, DEBUG_SPAWN_COUNT, 0});
                info("DEBUG +1000: спавн отряда у фокуса камеры (через шину)");
                break;
            // Held buttons and the throttle slider act elsewhere; first person, the cockpit,
            // the lobby and the model picker come with their screens; the other menu screens
            // act in app/interface/ui_actions_menus.cpp.
            default:
                // The first two handlers report whether they took the press, and the next is tried
                // only when they did not. The menu screens come last and get whatever is left.
                if (!app::apply_llm_picker_action(app, id, origin) && !app::apply_lobby_action(app, id))
                    app::apply_menu_screen_action(app, id);
                break;
        }
    }
};

}  // namespace

void AppState::apply_ui_action(UiButton id, const CommandOrigin& origin) { Dispatch{*this, origin}.run(id); }

// Takes a point in -1..1 with y up. A hit is queued as a command and acts when the bus is drained;
// a miss does nothing.
void AppState::pointer_press(glm::vec2 p, const CommandOrigin& origin) {
    const std::optional<UiButton> hit = ui.hit_button(p.x, p.y);
    if (!hit) return;
    if (hit->kind == UiButtonKind::HopperThrottle) {
        // The throttle sends a value taken from the height of the press. If no fraction results,
        // nothing is sent, and in neither case does an ordinary press follow.
        if (const std::optional<float> v = ui.slider_fraction(*hit, p.y)) bus.push(cmd::UiValue{*hit, *v}, origin);
        return;
    }
    ui.click(*hit);
    bus.push(cmd::UiPress{*hit}, origin);
}

// True means that a button with this id was registered and its centre pressed, not that the action
// had an effect.
bool AppState::try_press_ui_button(UiButton id) {
    // A save slot or a browser row is the one its index names, not the first of its kind.
    const auto it = std::find_if(ui.buttons.begin(), ui.buttons.end(), [&](const UiRect& r) { return r.id == id; });
    if (it == ui.buttons.end()) return false;
    const float cx = (it->x0 + it->x1) / 2.0f;
    const float cy = (it->y0 + it->y1) / 2.0f;
    // Turns the centre into the range `pointer_press` expects: with an 800 by 600 interface,
    // centre (200, 60) becomes (-0.5, 0.8). The press then goes by position, so the button that
    // `hit_button` finds there takes it.
    pointer_press({2.0f * cx / ui.width - 1.0f, 1.0f - 2.0f * cy / ui.height}, CommandOrigin::system());
    // Runs the queue now instead of leaving the press for a later drain; commands queued earlier
    // go with it.
    bus_exec();
    return true;
}

void AppState::press_ui_button(UiButton id) { try_press_ui_button(id); }

}  // namespace vesk
