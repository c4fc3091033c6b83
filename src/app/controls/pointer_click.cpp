// What a classified pointer event means in the strategic view: an interface press, a hopper
// target, a rally point, a building or deposit to select or gather from, or whatever
// picking makes of it (selection, move, attack).

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "app/app_state.h"
#include "core/log.h"
#include "geo/sphere.h"
#include "llm_link/commander.h"
#include "picking/picking.h"
#include "scatter/rocks.h"

namespace vesk {
namespace {

// Buttons a spectator may not press: they act for a side or take control of its units.
constexpr std::array<UiButtonKind, 36> SPECTATOR_BLOCKED{
    UiButtonKind::FirstPersonToggle, UiButtonKind::FpFire, UiButtonKind::FpExit,
    UiButtonKind::HopperRcsUp, UiButtonKind::HopperRcsDown, UiButtonKind::HopperRollLeft,
    UiButtonKind::HopperRollRight, UiButtonKind::BuildPanelToggle, UiButtonKind::BuildMainBase,
    UiButtonKind::BuildReactor, UiButtonKind::BuildExtractor, UiButtonKind::BuildFabricator,
    UiButtonKind::BuildTessFactory, UiButtonKind::BuildWarehouse, UiButtonKind::BuildLandingPad,
    UiButtonKind::BuildFuelPlant, UiButtonKind::BuildCompressor, UiButtonKind::BuildElectrolyzer,
    UiButtonKind::BuildSabatier, UiButtonKind::Demolish, UiButtonKind::OrderTessarin,
    UiButtonKind::WorkshopToggle, UiButtonKind::PadBoard, UiButtonKind::PadFly,
    UiButtonKind::PadUnload, UiButtonKind::PadCockpit, UiButtonKind::HopperThrottle,
    UiButtonKind::HopperAutoTrim, UiButtonKind::HopperAutoLand, UiButtonKind::WorkshopWorkerAdd,
    UiButtonKind::WorkshopWorkerSub, UiButtonKind::ExtractorWorkerAdd, UiButtonKind::ExtractorWorkerSub,
    UiButtonKind::DebugSpawn, UiButtonKind::FactoryRallySet, UiButtonKind::FactoryRallyClear,
};

bool spectator_blocked(UiButtonKind k) {
    return std::find(SPECTATOR_BLOCKED.begin(), SPECTATOR_BLOCKED.end(), k) != SPECTATOR_BLOCKED.end();
}

// A building with state tag 0 still occupies its index in frame_buildings, but clicks and the
// rally check pass over it.
bool standing(const Building& b) { return static_cast<uint32_t>(b.state.tag) != 0; }

// The single point an event is judged by: its pos, or its to where the type has no pos, which for
// a rectangle is the end of the drag.
glm::vec2 event_point(const PointerEvent& e) {
    return std::visit(
        [](const auto& v) -> glm::vec2 {
            if constexpr (requires { v.pos; }) return v.pos;
            else return v.to;
        },
        e);
}

// The nearest of the points whose projection lies within its pick radius of p: the
// projected edge at `radius_m` when in front, else 0.05; at least 0.03.
template <class Items, class Normal, class Radius>
std::optional<uint64_t> nearest_on_screen(const AppState& s, glm::vec2 p, const Items& items, Normal normal_of,
                                          Radius radius_of) {
    if (!s.terrain) return std::nullopt;
    const glm::mat4 vp = s.camera.view_proj(s.surface_aspect());
    const DVec3 eye = s.camera.eye();
    // The eye is subtracted in double precision before narrowing to float, because coordinates at
    // the scale of the sphere's radius would lose detail as floats. A clip w of zero or less lies
    // behind the camera and has no usable projection.
    auto project = [&](const DVec3& world) -> std::optional<glm::vec2> {
        const glm::vec4 clip = vp * glm::vec4(glm::vec3(world - eye), 1.0f);
        if (clip.w <= 0.0f) return std::nullopt;
        return glm::vec2(clip.x, clip.y) / clip.w;
    };
    std::optional<uint64_t> best;
    float best_d = 0.0f;
    for (uint64_t i = 0; i < items.size(); ++i) {
        const auto* item = &items[i];
        const std::optional<DVec3> n = normal_of(*item);
        if (!n) continue;
        const double lift = R + s.terrain->height_at(*n);
        const auto c = project(*n * lift);
        if (!c) continue;
        // Steps from the centre along the east tangent by the item's radius as a fraction of R,
        // then returns to the sphere at the same height. The distance between the two projections
        // is the item's size on screen, so it grows as the camera comes closer.
        const DVec3 edge = normalize(*n + tangent_basis(*n).east * (radius_of(*item) / R)) * lift;
        const auto e = project(edge);
        // An edge projected 0.01 from the centre still gives a pick radius of 0.03, which keeps
        // distant items clickable.
        const float radius = e ? std::max(glm::length(*e - *c), 0.03f) : 0.05f;
        const float d = glm::length(*c - p);
        // The strict comparison keeps the lower index when two items are equally near.
        if (d < radius && (!best || d < best_d)) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

}  // namespace

// Outside a match the player acts for side 0, whatever own_side holds.
uint8_t AppState::player_side() const { return match_flag ? own_side : 0; }

bool AppState::spectator() const {
    // The player only watches when two AI commanders play each other or a language model plays
    // side 0. The first is the world start's own flag: a copy of it kept elsewhere could disagree.
    return ai_vs_ai_observer || (llm_side_records[0] && llm_side_records[0]->side == 0);
}

// The result is an index into frame_deposits, the form in which the Gather and SelectDeposit
// commands below take it.
std::optional<uint64_t> AppState::screen_pick(glm::vec2 p) const {
    return nearest_on_screen(
        *this, p, frame_deposits, [](const Deposit& d) -> std::optional<DVec3> { return d.normal; },
        [](const Deposit& d) { return d.radius_m; });
}

// Works down a list of meanings and returns at the first that fits: interface press, hopper
// target, attack or gather for a right click, rally point, building, deposit, and last the general
// picking. Moving a step changes which target wins where several lie under the pointer.
void AppState::pointer_click(const PointerEvent& e, const CommandOrigin& o) {
    const bool watcher = spectator();
    const uint8_t side = player_side();
    if (const auto* press = std::get_if<pointer::Press>(&e)) {
        // The hit test is repeated here because the button's kind is needed to refuse a spectator
        // before the press is passed on.
        const std::optional<UiButton> hit = ui.hit_button(press->pos.x, press->pos.y);
        if (!hit) return;
        if (watcher && spectator_blocked(hit->kind)) return;
        pointer_press(press->pos, o);
        return;
    }
    const bool right = std::holds_alternative<pointer::RightClick>(e);
    const bool tap = std::holds_alternative<pointer::Tap>(e);
    const bool rect = std::holds_alternative<pointer::Rect>(e);
    if (right && watcher) return;
    const glm::vec2 p = event_point(e);
    const float aspect = surface_aspect();

    // The flag is cleared before the ground is looked up, so a click into the sky also ends target
    // picking, without a launch.
    if (hopper_target_pick && (right || tap)) {
        hopper_target_pick = false;
        if (!terrain) return;
        if (const auto g = camera.ground_under(aspect, p.x, p.y, *terrain)) {
            bus.push(cmd::HopperLaunch{side, *g}, o);
            status_message = "ХОППЕР: СТАРТ";
            status_timer = 3.0f;
        }
        return;
    }

    // Holding the shared pointer keeps one snapshot alive for the whole call, so each PickWorld
    // below describes the same moment.
    const std::shared_ptr<const WorldSnapshot> snap = sim_snapshot();
    std::vector<PickBuilding> pick_buildings;
    if (snap)
        for (const SnapshotBuilding& b : snap->buildings) pick_buildings.push_back({b.normal, b.faction, b.kind, b.health});
    const Terrain* ground = terrain ? terrain.get() : nullptr;

    // True sends the event past the rally, building and deposit steps straight to picking::pick,
    // as a rectangle must go.
    bool to_generic = rect;
    if (right) {
        if (snap && ground) {
            const PickWorld world{snap->normal, snap->faction, snap->state, pick_buildings, snap->selected_count, *ground};
            if (const auto b = picking::pick_building(world, camera, p.x, p.y, aspect, side)) {
                bus.push(cmd::AttackBuilding{*b}, o);
                return;
            }
        }
        if (const auto z = screen_pick(p)) {
            bus.push(cmd::Gather{0, {}, *z}, o);
            return;
        }
        // A right click that found no building to attack and no deposit is a general order, unless
        // a rally point is being chosen.
        to_generic = !rally_pick;
    }

    if (!to_generic && rally_pick) {
        if (!terrain) return;
        const auto g = camera.ground_under(aspect, p.x, p.y, *terrain);
        if (!g) return;
        std::optional<std::string_view> word;
        // A point strictly inside a standing building's radius is refused: with a radius of 30 m,
        // 29 m is too close and 30 m is accepted. Rocks are tested only when no building is in the
        // way.
        for (const Building& b : frame_buildings)
            if (standing(b) && ground_distance_m(*g, b.normal) < spec(b.kind).radius_m) {
                word = "ЗДАНИЕ";
                break;
            }
        if (!word && rock_seed && scatter::rock_near(*rock_seed, *g)) word = "КАМЕНЬ";
        if (word) {
            status_message = fmt::format("ТОЧКУ СПАВНА НЕЛЬЗЯ НА {}", *word);
            status_timer = 2.5f;
            return;
        }
        const uint64_t r = *rally_pick;
        bus.push(cmd::SetBuildingRally{0, r, *g}, o);
        log::target("vesk").info("Фабрика #{}: точка спавна — команда в sim", r);
        // The refusals above return before this line, so the player can try another spot without
        // starting the rally choice again.
        rally_pick.reset();
        return;
    }

    if (!to_generic && (std::holds_alternative<pointer::Click>(e) || tap)) {
        const auto picked = nearest_on_screen(
            *this, p, frame_buildings,
            [](const Building& b) -> std::optional<DVec3> {
                if (!standing(b)) return std::nullopt;
                return b.normal;
            },
            [](const Building& b) { return spec(b.kind).radius_m; });
        if (picked) {
            // A building on a deposit covers it on screen, so clicking the building counts as
            // clicking the deposit and orders gathering instead of selecting the building.
            if (const auto z = building_on_deposit(frame_buildings[*picked])) {
                bus.push(cmd::Gather{0, {}, *z}, o);
            } else {
                // Selecting a building drops the deposit selection, and selecting a deposit below
                // drops the building, so the two are not left selected together.
                bus.push(cmd::SelectBuilding{*picked}, o);
                bus.push(cmd::SelectDeposit{std::nullopt}, o);
            }
            return;
        }
        // A unit in front of a deposit takes precedence: the deposit step is skipped and
        // picking::pick handles the click.
        bool unit_hit = false;
        if (snap && ground) {
            const PickWorld world{snap->normal, snap->faction, snap->state, pick_buildings, snap->selected_count, *ground};
            unit_hit = picking::pick_unit(world, camera, p.x, p.y, aspect, true, side).has_value();
        }
        const auto z = screen_pick(p);
        if (!unit_hit && z) {
            // With units selected the click is an order to gather; with none, or without a
            // snapshot to tell, it selects the deposit.
            if (!snap || snap->selected_count == 0) {
                bus.push(cmd::SelectDeposit{*z}, o);
                bus.push(cmd::SelectBuilding{std::nullopt}, o);
                bus.push(cmd::ClearSelection{}, o);
            } else {
                bus.push(cmd::Gather{0, {}, *z}, o);
            }
            return;
        }
        // The click hit no building and no deposit that counts, so those selections end here.
        // There is no return, because the same click may still select or order units.
        if (selected_building) bus.push(cmd::SelectBuilding{std::nullopt}, o);
        if (selected_deposit) bus.push(cmd::SelectDeposit{std::nullopt}, o);
    }

    if (!snap || !ground) return;
    const PickWorld world{snap->normal, snap->faction, snap->state, pick_buildings, snap->selected_count, *ground};
    std::optional<Command> c = picking::pick(world, camera, e, aspect, side, watcher);
    if (!c) return;
    // Only a Move has its target checked for obstacles; a blocked one is dropped with a message,
    // while other commands go through unchanged.
    if (const auto* move = std::get_if<cmd::Move>(&*c))
        if (const auto word = point_blocker(move->target)) {
            status_message = fmt::format("НЕЛЬЗЯ: В ТОЧКЕ {} — ТЕССАРИНЫ ТУДА НЕ ПРОЙДУТ", *word);
            status_timer = 2.5f;
            return;
        }
    bus.push(std::move(*c), o);
}

}  // namespace vesk
