/*
 * Plays a scripted session around one workshop, one step per call: start a game, wait for the
 * building, see both of its ports at work, send a spawned unit to look at it in first person, tour
 * further buildings and leave through the menu. State lives in the gate record, where the step
 * number selects the action and elapsed holds the time since that step began. The code here only
 * resets elapsed, so the caller must advance it between calls. Failures are remembered in one
 * flag, which decides the result line and exit code at the last step.
 */
#include "demo_gates/workshoptest.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/gate_files.h"
#include "geo/sphere.h"
#include "world/records.h"

namespace vesk::demo_gates {
namespace {

constexpr uint32_t LAST_STEP = 21;
// Well below the 18 m between the spawn and target points, so an inspector that has not moved is
// not taken for arrived.
constexpr double INSPECTOR_ARRIVED_M = 2.5;
// 30 s of the world's time for the inspector's walk.
constexpr auto INSPECTOR_WALK_TICKS = static_cast<uint64_t>(30.0 * WORLD_TICKS_PER_S);

void push(GatePort& port, Command c) { port.push(std::move(c), CommandOrigin::replay()); }

// Steps should change through here: the timeouts compare elapsed with limits counted from the
// step's start, and a bare assignment to step would carry the old time over.
void workshoptest_go(WorkshopGate& g, uint32_t step) {
    g.step = step;
    g.elapsed = 0.0f;
}

// A failed check: its line, the note, and on to the menu.
void workshoptest_fail(WorkshopGate& g, GatePort& port, std::string_view line) {
    port.print_err(line);
    g.failed = true;
    // Step 19 opens the menu, so a failed run skips its remaining checks but still leaves the game
    // the normal way and reports its result in step 21.
    workshoptest_go(g, 19);
}

// A picture: a refused request fails the run.
bool workshoptest_picture(WorkshopGate& g, GatePort& port, const std::string& name, std::string& path) {
    // Filled in before the request, so callers can print the path of a refused picture too.
    path = fmt::format("{}/{}", g.dir, name);
    const bool ok = screenshot(port, path);
    if (!ok) g.failed = true;
    return ok;
}

void picture_step(WorkshopGate& g, GatePort& port, const char* name, std::string_view line_head, uint32_t next) {
    std::string path;
    // A refused picture marks the run as failed but does not cut it short, unlike
    // workshoptest_fail: the next step follows either way.
    const bool ok = workshoptest_picture(g, port, name, path);
    port.print_err(fmt::format("{}: {} (ok={})", line_head, path, ok));
    workshoptest_go(g, next);
}

// A visible workshop of side 0 with the port flag set.
bool workshop_transfer(GatePort& port, bool loading) {
    // The answer covers what side 0's camera sees, so this depends on step 1 having aimed that
    // camera at the workshop.
    const Reply r = port.query(query::AiScreen{0});
    const auto* screen = std::get_if<reply::AiScreen>(&r);
    // No view counts as no transfer; the waiting step asks again next frame until its own time
    // limit.
    if (!screen || !screen->view) return false;
    for (const AiVisibleBuilding& b : screen->view->buildings)
        if (b.kind == BuildingKind::Fabricator && (loading ? b.port_load_transfer_active : b.port_unload_transfer_active))
            return true;
    return false;
}

void workshoptest_opening(WorkshopGate& g, GatePort& port, const WorkshopView& view) {
    switch (g.step) {
        case 0:
            if (auto made = make_folder(g.dir); !made) {
                port.print_err(fmt::format("WORKSHOPTEST_RESULT FAIL: не создана папка кадров: {}", made.error().to_string()));
                // The run goes on without the folder, but the flag already settles the final
                // result as a failure.
                g.failed = true;
            }
            push(port, cmd::UiPress{UiButton::MenuPlay});
            port.print_err("WORKSHOPTEST 1: кнопка «Играть» нажата через BUS");
            workshoptest_go(g, 1);
            return;
        case 1: {
            bool built = false;
            // Without a site there is nothing to ask about; built stays false and the 150 s limit
            // keeps running.
            if (view.site) {
                const Reply r = port.query(query::BuildingNear{*view.site, 4.0});
                const auto* b = std::get_if<reply::Building>(&r);
                built = b && b->present;
            }
            if (built) {
                push(port, cmd::CameraFocus{*view.site});
                push(port, cmd::CameraSetAltitude{120.0});
                // The player's camera serves the pictures, while this one feeds the AiScreen
                // answers that steps 3 and 5 wait for. Without it the transfers could go unseen.
                push(port, cmd::AiCameraLook{0, *view.site, 120.0});
                port.print_err("WORKSHOPTEST 2: готовый цех подтверждён Query::BuildingNear; обе камеры наведены через BUS");
                workshoptest_go(g, 2);
            } else if (g.elapsed > 150.0f) {
                workshoptest_fail(g, port, "WORKSHOPTEST FAIL: цех не достроился за 150 с");
            }
            return;
        }
        case 2:
            if (g.elapsed >= 2.5f) picture_step(g, port, "00_workshop_ready.png", "WORKSHOPTEST 3: общий кадр через BUS", 3);
            return;
        case 3:
            // The input port is checked before the output port; each transfer has its own limit,
            // counted from the moment its step began.
            if (workshop_transfer(port, false)) {
                port.print_err(
                    "WORKSHOPTEST 4: тессарина внутри входа и выгружает реголит — подтверждено AiScreen через BUS");
                workshoptest_go(g, 4);
            } else if (g.elapsed > 90.0f) {
                workshoptest_fail(g, port, "WORKSHOPTEST FAIL: входной порт не обслужил тессарину за 90 с");
            }
            return;
        case 4:
            if (g.elapsed >= 0.12f)
                picture_step(g, port, "01_input_transfer.png", "WORKSHOPTEST 5: кадр входного порта через BUS", 5);
            return;
        case 5:
            if (workshop_transfer(port, true)) {
                port.print_err(
                    "WORKSHOPTEST 6: тессарина внутри выхода и загружает металл — подтверждено AiScreen через BUS");
                workshoptest_go(g, 6);
            } else if (g.elapsed > 120.0f) {
                workshoptest_fail(g, port, "WORKSHOPTEST FAIL: выходной порт не обслужил тессарину за 120 с");
            }
            return;
        case 6:
            if (g.elapsed >= 0.12f)
                picture_step(g, port, "02_output_transfer.png", "WORKSHOPTEST 7: кадр выходного порта через BUS", 7);
            return;
        case 7:
            if (g.elapsed >= 2.0f)
                picture_step(g, port, "03_workshop_result.png", "WORKSHOPTEST 8: итоговый кадр через BUS", 8);
            return;
        default: return;
    }
}

void inspector(WorkshopGate& g, GatePort& port, const WorkshopView& view) {
    switch (g.step) {
        case 8: {
            if (!view.site || !view.east) return workshoptest_fail(g, port, "WORKSHOPTEST FAIL: потеряны координаты BUS-инспектора");
            const InspectorPoints p = inspector_points(*view.site, *view.east);
            // Both points are kept in the gate, so steps 9 and 10 measure against the places
            // ordered here even if the view's site changes later.
            g.spawn_point = p.spawn;
            g.inspect_point = p.target;
            push(port, cmd::DebugSpawn{p.spawn, 1, 0});
            // The spawn point lies about 35 m from the site, outside the 28 m the AI camera sees
            // from 120 m over it: the inspector is looked for where it appears.
            push(port, cmd::AiCameraLook{0, p.spawn, 120.0});
            port.print_err("WORKSHOPTEST 9: BUS создал инспектора сбоку от очереди входного порта");
            workshoptest_go(g, 9);
            return;
        }
        case 9: {
            std::optional<std::pair<uint32_t, double>> found;
            const Reply r = port.query(query::AiScreen{0});
            if (const auto* screen = std::get_if<reply::AiScreen>(&r);
                screen && screen->view && view.newest_unit_near && g.spawn_point)
                found = view.newest_unit_near(screen->view->units, *g.spawn_point);
            if (found && g.inspect_point) {
                // Set before step 10 can be reached; the pose query and the first-person control
                // both use this unit.
                g.inspector = found->first;
                push(port, cmd::Select{{found->first}, false});
                push(port, cmd::Move{*g.inspect_point});
                // If no tick can be read now, the deadline stays unset and step 10 starts it.
                if (const auto tick = world_tick(port)) g.walk_deadline = sat_add(*tick, INSPECTOR_WALK_TICKS);
                port.print_err(fmt::format("WORKSHOPTEST 10: инспектор #{} выделен и направлен к цеху через BUS", found->first));
                workshoptest_go(g, 10);
            } else if (g.elapsed > 10.0f) {
                workshoptest_fail(g, port, "WORKSHOPTEST FAIL: инспектор не найден в видимом AiScreen");
            }
            return;
        }
        case 10: {
            const Reply r = port.query(query::UnitPose{g.inspector.value_or(0)});
            const auto* pose = std::get_if<reply::Pose>(&r);
            // A missing pose is not a failure by itself: the step goes on waiting until the
            // deadline.
            if (pose && g.inspect_point && vesk::ground_distance_m(pose->normal, *g.inspect_point) < INSPECTOR_ARRIVED_M) {
                port.print_err("WORKSHOPTEST 11: инспектор прибыл к боковой точке входа (Query::UnitPose)");
                return workshoptest_go(g, 11);
            }
            // The walk runs in the world's ticks, which a starved simulation thread makes
            // slower than the frames' clock: the bound counts ticks.
            const auto tick = world_tick(port);
            // Starts the count at the first readable tick when step 9 had none. It also keeps the
            // next line valid: whenever tick has a value, the deadline has one too.
            if (tick && !g.walk_deadline) g.walk_deadline = sat_add(*tick, INSPECTOR_WALK_TICKS);
            if (tick && *tick >= *g.walk_deadline)
                workshoptest_fail(g, port, "WORKSHOPTEST FAIL: инспектор не дошёл к цеху за 30 с");
            return;
        }
        case 11:
            push(port, cmd::UiPress{UiButton::FirstPersonToggle});
            port.run_bus();
            port.print_err("WORKSHOPTEST 12: кнопка-«глаз» нажата через BUS");
            workshoptest_go(g, 12);
            return;
        case 12:
            // Three outcomes: first person on for a step at least 1.5 s old moves on, still off
            // after 6 s fails, and anything else waits another frame.
            if (view.first_person && g.elapsed >= 1.5f) {
                if (g.inspector) push(port, cmd::AvatarCtl{*g.inspector, 0, 0, 0.0f, 0.24f});
                workshoptest_go(g, 13);
            } else if (!view.first_person && g.elapsed > 6.0f) {
                workshoptest_fail(g, port, "WORKSHOPTEST FAIL: режим от первого лица не включился");
            }
            return;
        case 13:
            if (g.elapsed >= 0.7f) workshoptest_go(g, 14);
            return;
        case 14: picture_step(g, port, "04_workshop_fp.png", "WORKSHOPTEST 13: близкий FP-кадр через BUS", 15); return;
        case 15:
            push(port, cmd::UiPress{UiButton::FirstPersonToggle});
            port.run_bus();
            port.print_err("WORKSHOPTEST 14: выход из FP нажат через BUS");
            workshoptest_go(g, 16);
            return;
        case 16:
            if (!view.first_person) {
                // Steps 17 and 18 use this as their loop counter, so it is cleared just before the
                // tour starts.
                g.tour = 0;
                workshoptest_go(g, 17);
            } else if (g.elapsed > 6.0f) {
                workshoptest_fail(g, port, "WORKSHOPTEST FAIL: режим от первого лица не завершился");
            }
            return;
        default: return;
    }
}

void tour_and_exit(WorkshopGate& g, GatePort& port, const WorkshopView& view) {
    switch (g.step) {
        case 17: {
            // The loop's exit: step 17 aims at one building, step 18 checks it, raises the counter
            // and returns here. Once the counter reaches the list's size the run goes to the menu;
            // an empty tour goes there at once.
            if (g.tour >= view.tour.size()) return workshoptest_go(g, 19);
            const auto& [kind, at] = view.tour[g.tour];
            const double altitude = tour_altitude(kind);
            push(port, cmd::CameraFocus{at});
            push(port, cmd::CameraSetAltitude{altitude});
            // The AI camera follows along, so both cameras look at the same building from the same
            // altitude.
            push(port, cmd::AiCameraLook{0, at, altitude});
            port.run_bus();
            port.print_err(fmt::format("WORKSHOPTEST TOUR {}: камера наведена на {} через BUS", g.tour + 1, spec(kind).name));
            workshoptest_go(g, 18);
            return;
        }
        case 18: {
            // Holds for 2.2 s after aiming before checking and taking the picture. The second test
            // guards the index below, since the list comes anew with each frame's view.
            if (g.elapsed < 2.2f || g.tour >= view.tour.size()) return;
            const auto& [kind, at] = view.tour[g.tour];
            const std::string_view name = spec(kind).name;
            const Reply r = port.query(query::BuildingNear{at, 5.0});
            const auto* b = std::get_if<reply::Building>(&r);
            // The kind is compared by its table name, so a different building within the 5 m
            // search does not pass.
            if (!(b && b->present && b->operational && b->kind == name)) {
                port.print_err(fmt::format("WORKSHOPTEST FAIL: {} не подтверждён через BuildingNear", name));
                // Sets the flag directly instead of calling workshoptest_fail, so this building is
                // still pictured and the rest of the tour is still visited.
                g.failed = true;
            }
            std::string path;
            // The file takes the kind's plain name: the table's name has spaces and Cyrillic.
            const bool ok = workshoptest_picture(g, port, fmt::format("05_{:02}_{}.png", g.tour + 1, debug_name(kind)), path);
            port.print_err(fmt::format("WORKSHOPTEST TOUR {}: кадр {} через BUS: {} (ok={})", g.tour + 1, name, path, ok));
            g.tour += 1;
            workshoptest_go(g, 17);
            return;
        }
        case 19:
            push(port, cmd::UiPress{UiButton::MenuOpen});
            port.print_err("WORKSHOPTEST 15: игровое меню открыто через BUS");
            workshoptest_go(g, 20);
            return;
        case 20:
            if (!port.screen().playing) {
                workshoptest_go(g, 21);
            } else if (g.elapsed > 5.0f) {
                port.print_err("WORKSHOPTEST FAIL: MenuOpen не перевёл игру в меню");
                g.failed = true;
                // Goes on to the exit press even though the menu did not open; returning to step
                // 19 would repeat the attempt without end.
                workshoptest_go(g, 21);
            }
            return;
        case 21: {
            push(port, cmd::UiPress{UiButton::MenuExit});
            port.run_bus();
            // Read after run_bus, so that the exit press pushed just above can already show in
            // quit. A run without a failed check still fails if the game did not accept the exit.
            const bool passed = !g.failed && port.screen().quit;
            port.end({fmt::format("WORKSHOPTEST_RESULT {}: постройка→две очереди→вход→выход→FP-осмотр→тур 6 "
                                  "зданий→выход; BUS_ONLY=1",
                                  passed ? "OK" : "FAIL"),
                      ResultStream::StdErr, std::nullopt, std::nullopt, passed ? EXIT_OK : EXIT_FAIL});
            return;
        }
        default: return;
    }
}

}  // namespace

InspectorPoints inspector_points(const DVec3& site, const DVec3& east) {
    // The cross product gives a direction along the ground at right angles to east. When east is
    // almost parallel to site its length is near zero and dividing would give garbage, so the
    // local north is used instead.
    DVec3 side = glm::cross(east, site);
    const double len = glm::length(side);
    side = len > 1e-9 ? side / len : tangent_basis(site).north;
    // Dividing metres by the planet's radius gives angles. Both points lie 10 m to the side, one
    // 34 m and the other 16 m against east: about 35.4 m and 18.9 m from the site, so the walk is
    // a straight 18 m.
    return {offset_on_sphere(site, -east, side, 34.0 / PLANET_RADIUS_M, 10.0 / PLANET_RADIUS_M),
            offset_on_sphere(site, -east, side, 16.0 / PLANET_RADIUS_M, 10.0 / PLANET_RADIUS_M)};
}

double tour_altitude(BuildingKind kind) {
    // These two kinds are viewed from higher up, 68 m instead of 54 m; step 17 uses the value for
    // both cameras.
    return kind == BuildingKind::TessFactory || kind == BuildingKind::Warehouse ? 68.0 : 54.0;
}

void workshoptest_step(WorkshopGate& g, GatePort& port, const WorkshopView& view) {
    if (!g.enabled || g.step > LAST_STEP) return;
    // These bounds must match the case labels of the three functions. A step sent to the wrong one
    // falls into its default branch, and the run would stay there without any time limit.
    if (g.step <= 7) return workshoptest_opening(g, port, view);
    if (g.step <= 16) return inspector(g, port, view);
    tour_and_exit(g, port, view);
}

}  // namespace vesk::demo_gates
