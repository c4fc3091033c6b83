/*
 * Plays one scripted game as a state machine held in BusTestGate. One call runs the code of the
 * current `step`, and bustest_go then names the next step, its pause and, on request, a fresh
 * `elapsed` for that step's time limit. bustest_step hands the step number to the helper that owns
 * its range, while step 9 belongs to bustest_placement_step, which bounces with step 10 until a
 * site is valid. After the headquarters' pictures the run splits: with `hq_perf` set it takes
 * steps 24 to 28, otherwise it jumps to 29 and goes on to 38. What early steps find (unit, pose,
 * site, unit count) is kept in the gate and used by later ones.
 */
#include "demo_gates/bustest.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

// 45°, so eight tries close one ring around the unit.
constexpr double PLACEMENT_STEP_RAD = std::numbers::pi / 4.0;
// Five rings of eight tries, with radii of 16, 24, 32, 40 and 48 m.
constexpr uint64_t PLACEMENT_TRIES = 40;
// In spite of its name this is π/4, an eighth of a circle, which goes with the eight pictures of
// FP_PICTURES.
constexpr float QUARTER_TURN_RAD = 0.7853982f;
constexpr uint32_t FP_PICTURES = 8;
constexpr uint32_t MARCH_PICTURES = 3;
// Three pictures 2 s apart leave about 4 s between the first pose and the last. At the 5 m/s named
// in the failure line that is 20 m of walking, so the limit sits at about two thirds of it.
constexpr double MARCH_MIN_M = 13.0;
// The rest and the count are measured with port.now(), not with the gate's `elapsed`.
constexpr double HQPERF_REST_S = 20.0;
constexpr double HQPERF_COUNT_S = 30.0;

double bustest_seconds_since(WallClock::time_point since, WallClock::time_point now) {
    return std::chrono::duration<double>(now - since).count();
}

std::string path_in(const BusTestGate& g, std::string_view name) { return fmt::format("{}/{}", g.dir, name); }

// Ends the run but leaves g.step as it is, so a caller has to return right after it, or it would
// go on pushing commands for a run that has failed.
void bustest_fail(GatePort& port, std::string_view why) {
    port.end({fmt::format("BUSTEST_RESULT FAIL: {}", why), ResultStream::StdErr, std::nullopt, std::nullopt, EXIT_FAIL});
}

// The pause is overwritten on every call, so leaving it out clears an earlier one. `elapsed` is
// kept unless a reset is asked for: a step with a time limit measures from the last reset, which
// may lie several steps back.
void bustest_go(BusTestGate& g, uint32_t step, float pause = 0.0f, bool reset_clock = false) {
    g.step = step;
    g.pause = pause;
    if (reset_clock) g.elapsed = 0.0f;
}

std::string kind_debug(const std::optional<std::string>& kind) {
    return kind ? fmt::format("Some(\"{}\")", *kind) : std::string("None");
}

// None when the state carries no readable count. Step 33 takes that as "ask again next frame",
// step 34 as zero units, which fails the run.
std::optional<uint64_t> unit_count(const Json& state) { return unsigned_of(field(state, "units")); }

// The unit's direction from the planet's centre, not a position in metres; distances between two
// such poses come from ground_distance_m. None when the bus answers with anything but a pose.
std::optional<DVec3> unit_pose(GatePort& port, uint32_t id) {
    const Reply r = port.query(query::UnitPose{id});
    if (const auto* p = std::get_if<reply::Pose>(&r)) return p->normal;
    return std::nullopt;
}

// Steps 23 to 28: the headquarters' pictures, then HQPERF or the far half.
void headquarters_pictures(BusTestGate& g, GatePort& port) {
    // Step 23 can take two frames, told apart by `built_shot`, which step 22 clears. The first
    // takes the finished building's picture and selects the headquarters; the second takes the
    // picture of its panel. When the state names no own MainBase, the panel's picture is skipped
    // and the run moves on in the same frame.
    if (!g.built_shot) {
        const std::string path = path_in(g, "02_built.png");
        screenshot(port, path);
        const Reply r = port.query(query::State{});
        const auto* st = std::get_if<reply::State>(&r);
        port.print_err(fmt::format("BUSTEST: скриншот готового ШТАБА: {}; состояние (Query::State): {}", path,
                                   st ? st->json : std::string{}));
        g.built_shot = true;
        // With exceptions turned off, a broken text parses to a discarded value instead of
        // throwing, hence the is_discarded test before the state is searched.
        const std::optional<Json> state = st ? std::optional<Json>(Json::parse(st->json, nullptr, false)) : std::nullopt;
        if (state && !state->is_discarded())
            if (auto hq = find_own_building(*state, "MainBase")) {
                port.push(cmd::SelectBuilding{hq->idx});
                port.run_bus();
                return;  // the panel's picture in the next frame: one picture per frame
            }
    } else {
        const std::string path = path_in(g, "02_hq_panel.png");
        screenshot(port, path);
        port.print_err(fmt::format("BUSTEST: кадр инфо-панели ШТАБА (секция ХРАНИЛИЩЕ): {}", path));
    }
    // The fork of the run: a label leads to the frame-rate steps and out of the game, no label
    // leads to the deposit tour.
    if (g.hq_perf) {
        port.print_err(fmt::format("HQPERF {}: штаб подтверждён через BUS; начинаю 20 с покоя перед замером", *g.hq_perf));
        g.hq_clock = port.now();
        g.frames = 0;
        bustest_go(g, 24);
    } else {
        bustest_go(g, 29, 2.0f);
    }
}

void hq_perf_steps(BusTestGate& g, GatePort& port) {
    const std::string label = g.hq_perf.value_or(std::string{});
    switch (g.step) {
        case 24:
            if (bustest_seconds_since(g.hq_clock, port.now()) >= HQPERF_REST_S) {
                port.print_err(fmt::format("HQPERF {}: прогрев 20 с завершён; начинаю замер 30 с", label));
                g.hq_clock = port.now();
                g.frames = 0;
                bustest_go(g, 25);
            }
            return;
        case 25: {
            // The clock was set in the frame that left step 24, and that frame is not counted.
            // `frames` is therefore the number of frame intervals since then, including the one
            // that crosses the 30 s mark: 1800 of them in 30.0 s give avg=60.0.
            g.frames += 1;
            const double secs = bustest_seconds_since(g.hq_clock, port.now());
            if (secs >= HQPERF_COUNT_S) {
                const double avg = g.frames / std::max(secs, 0.001);
                port.print_err(fmt::format("HQPERF_RESULT label={} avg={:.1f} frames={} elapsed={:.3f} BUS_ONLY=1", label,
                                           avg, g.frames, secs));
                bustest_go(g, 26);
            }
            return;
        }
        case 26:
            port.push(cmd::UiPress{UiButton::MenuOpen});
            port.print_err("HQPERF: гамбургер MenuOpen нажат через BUS");
            bustest_go(g, 27);
            return;
        case 27:
            // The menu press was pushed without run_bus, so its effect is looked for from the next
            // frame on, until the game is no longer played.
            if (!port.screen().playing) bustest_go(g, 28);
            return;
        case 28: {
            port.push(cmd::UiPress{UiButton::MenuExit});
            // The press has to be executed before the quit flag is read; without this call the
            // flag would still show the state before the press, and the exit would be reported as
            // FAIL.
            port.run_bus();
            const bool quit = port.screen().quit;
            port.end({fmt::format("HQPERF_EXIT {}: MenuExit нажат через BUS", quit ? "OK" : "FAIL"), ResultStream::StdErr,
                      std::nullopt, std::nullopt, quit ? EXIT_OK : EXIT_FAIL});
            return;
        }
        default: return;
    }
}

// Steps 29 to 32: deposits seen from high above and on another part of the planet.
void deposit_tour(BusTestGate& g, GatePort& port, const BusTestView& view) {
    // The tour goes in pairs: one step moves the camera and pauses, the next takes the picture, so
    // the view has time to follow before it is captured.
    switch (g.step) {
        case 29:
            port.push(cmd::SelectBuilding{std::nullopt});
            port.push(cmd::CameraSetAltitude{6000.0});
            port.run_bus();
            port.print_err("BUSTEST 9: камера отъехала на 6000 м через шину (проверка видимости залежей при зуме)");
            bustest_go(g, 30, 1.5f, true);
            return;
        case 30: {
            screenshot(port, path_in(g, "03_deposits_zoomout.png"));
            const auto cam = camera_of(port);
            // `deposits_near` may be unset, and calling an empty std::function throws, so a
            // missing one counts as 0. Here the number is just printed; in step 32 a zero fails
            // the run.
            const size_t near = cam && view.deposits_near ? view.deposits_near(camera_focus(*cam)) : 0;
            port.print_err(fmt::format(
                "BUSTEST: скрин залежей при отъезде (03_deposits_zoomout.png); залежей в поле у фокуса: {}", near));
            bustest_go(g, 31, 1.0f);
            return;
        }
        case 31: {
            const auto cam = camera_of(port);
            if (!cam) return;  // asked again next frame
            // The target is stored so that step 32 counts the deposits around the point that was
            // asked for, whatever focus the camera reports by then.
            g.far_focus = far_focus(camera_focus(*cam));
            port.push(cmd::CameraFocus{*g.far_focus});
            port.push(cmd::CameraSetAltitude{700.0});
            port.run_bus();
            port.print_err("BUSTEST 10: камера уведена на ДРУГУЮ часть планеты через шину (там ДОЛЖНЫ быть залежи — "
                           "планетарное поле)");
            bustest_go(g, 32, 2.5f, true);
            return;
        }
        case 32: {
            screenshot(port, path_in(g, "04_deposits_faraway.png"));
            const size_t near = view.deposits_near && g.far_focus ? view.deposits_near(*g.far_focus) : 0;
            if (near == 0) return bustest_fail(port, "на ДРУГОЙ части планеты НЕТ залежей (ресурсы не по всей планете)");
            port.print_err(fmt::format(
                "BUSTEST: на ДРУГОЙ части планеты залежи ЕСТЬ ({} у фокуса; поле {} шт.) — ресурсы по всей планете", near,
                view.deposit_field));
            bustest_go(g, 33, 1.0f);
            return;
        }
        default: return;
    }
}

// Steps 33 to 38: a thousand units by the HUD button, their march, the menu and the exit.
void spawn_and_march(BusTestGate& g, GatePort& port, const BusTestView& view) {
    switch (g.step) {
        case 33: {
            // The spawn button can't be clicked while its HUD block is collapsed. The step stays
            // at 33, so after the pause the flag is read again before the click is tried.
            if (view.hud_collapsed) {
                port.push(cmd::UiPress{UiButton::HudToggle});
                port.run_bus();
                port.print_err("BUSTEST 10.5: debug-блок HUD раскрыт через шину (кнопка «+1000» станет видна)");
                g.pause = 1.0f;
                return;
            }
            const auto state = state_of(port);
            const std::optional<uint64_t> count = state ? unit_count(*state) : std::nullopt;
            if (!count) return;  // no world answer this frame
            // Taken before the click, as it serves twice: as the base for the check of the
            // thousand new units and as the id of the first of them.
            g.before = *count;
            // Unlike a UiPress command, the click needs the button to be on screen. A missing
            // button ends the run here, while step 8 just tries again in the next frame.
            if (!port.click(UiButton::DebugSpawn)) return bustest_fail(port, "кнопки «+1000» нет в реестре UI (UiList)");
            port.print_err(fmt::format("BUSTEST 11: кнопка «+1000» нажата кликом (юнитов было {})", g.before));
            bustest_go(g, 34, 1.5f, true);
            return;
        }
        case 34: {
            const Reply r = port.query(query::State{});
            const auto* st = std::get_if<reply::State>(&r);
            if (!st) return;
            const Json state = Json::parse(st->json, nullptr, false);
            // An unreadable state counts as 0 units. That is below before + 1000 for any start
            // count, so it takes the failure path, whose line prints the raw text.
            const uint64_t now = state.is_discarded() ? 0 : unit_count(state).value_or(0);
            if (now < g.before + 1000)
                return bustest_fail(port, fmt::format("после «+1000» юнитов {} (было {}); State={}", now, g.before, st->json));
            screenshot(port, path_in(g, "05_spawn_1000.png"));
            port.print_err(fmt::format("BUSTEST: отряд +1000 подтверждён через Query::State ({}→{}); скрин 05_spawn_1000.png",
                                       g.before, now));
            std::vector<uint32_t> ids;
            // Relies on unit ids running on from the old count without gaps: with 12 units before
            // and 1012 now, ids 12 to 1011 are selected. If ids were handed out in another way,
            // the order would go to the wrong units.
            for (uint64_t id = g.before; id < now; ++id) ids.push_back(static_cast<uint32_t>(id));
            port.push(cmd::Select{std::move(ids), false});
            const auto cam = camera_of(port);
            // 300 m is a minute's walk at 5 m/s, far more than the 4 s or so that the march is
            // watched, so the units should not reach the goal before the last picture. Without a
            // camera reply a fixed direction stands in for the focus.
            port.push(cmd::Move{march_target(cam ? camera_focus(*cam) : DVec3{0.0, 1.0, 0.0})});
            port.run_bus();
            port.print_err("BUSTEST 12: отряду 1000 дан приказ Move на 300 м (через шину)");
            g.march_unit = static_cast<uint32_t>(g.before);
            g.k = 0;
            bustest_go(g, 35, 2.0f, true);
            return;
        }
        // Runs three times, with k from 0 to 2. The first pass keeps the pose as the start, the
        // last compares its own pose with it; the passes between them just take a picture.
        case 35: {
            screenshot(port, path_in(g, fmt::format("06_march_{}.png", g.k)));
            const std::optional<DVec3> pose = unit_pose(port, g.march_unit.value_or(0));
            const uint32_t id = g.march_unit.value_or(0);
            if (g.k == 0) {
                g.march_start = pose;
                port.print_err(fmt::format("BUSTEST: кадр марша 0 (06_march_0.png), позиция юнита #{} снята", id));
            } else {
                port.print_err(fmt::format("BUSTEST: кадр марша {0} (06_march_{0}.png)", g.k));
            }
            if (g.k + 1 < MARCH_PICTURES) {
                g.k += 1;
                bustest_go(g, 35, 2.0f, true);
                return;
            }
            // A pose missing at either end gives 0 m, so a unit that can't be located fails the
            // march check instead of passing it.
            const double walked = pose && g.march_start ? vesk::ground_distance_m(*g.march_start, *pose) : 0.0;
            // Written as a negated >= so that a distance that is not a number fails too; walked <
            // MARCH_MIN_M would let it through.
            if (!(walked >= MARCH_MIN_M))
                return bustest_fail(port, fmt::format("отряд НЕ марширует — юнит #{} прошёл {:.1f} м за ~4 с (ждали ≥13 при 5 м/с)",
                                              id, walked));
            port.print_err(fmt::format("BUSTEST: марш подтверждён Query::UnitPose — юнит #{} прошёл {:.1f} м", id, walked));
            bustest_go(g, 36, 1.0f);
            return;
        }
        case 36:
            port.push(cmd::UiPress{UiButton::MenuOpen});
            port.print_err("BUSTEST 13: гамбургер (MenuOpen) через шину");
            bustest_go(g, 37);
            return;
        case 37:
            if (port.screen().playing) return;
            port.print_err("BUSTEST: вернулись в меню");
            bustest_go(g, 38);
            return;
        case 38: {
            port.push(cmd::UiPress{UiButton::MenuExit});
            port.print_err("BUSTEST 14: Exit через шину");
            // As in step 28, the exit press must have run before the quit flag decides between the
            // OK line and the FAIL line.
            port.run_bus();
            const bool quit = port.screen().quit;
            port.end({bustest_result_line(quit), ResultStream::StdErr, std::nullopt, std::nullopt,
                      quit ? EXIT_OK : EXIT_FAIL});
            return;
        }
        default: return;
    }
}

// Steps 0 to 8: the game, the unit, the camera, its picture and the build panel.
void opening(BusTestGate& g, GatePort& port, const BusTestView& view) {
    switch (g.step) {
        case 0: {
            const PlatformInfo p = port.screen().platform;
            port.push(cmd::UiPress{UiButton::MenuPlay});
            port.print_err(fmt::format("BUSTEST 1: Play через шину (платформа: {}, {}x{})",
                                       p.orientation == Orientation::Portrait ? "Portrait" : "Landscape", p.width,
                                       p.height));
            bustest_go(g, 1);
            return;
        }
        case 1:
            // Being in play is not enough: the camera and placement steps that follow work on the
            // ground, so the loaded terrain is awaited as well.
            if (!port.screen().playing || !view.terrain) return;
            port.print_err("BUSTEST: игра запущена (фаза Playing)");
            // Starts the clock for the 5 s that step 2 gives the search for a free unit.
            bustest_go(g, 2, 0.0f, true);
            return;
        case 2: {
            const Reply r = port.query(query::NearestFreeUnit{});
            const auto* u = std::get_if<reply::Unit>(&r);
            // Both values are required because later steps dereference g.unit and g.unit_pose
            // without a check. Any new way into step 3 or beyond must set both first.
            if (u && u->id && u->normal) {
                g.unit = u->id;
                g.unit_pose = u->normal;
                port.print_err(fmt::format("BUSTEST 2: свободная тессарина #{} найдена через Query (lon {:.4f}, lat {:.4f})",
                                           *u->id, u->lon, u->lat));
                bustest_go(g, 3);
            } else if (g.elapsed > 5.0f) {
                bustest_fail(port, "Query::NearestFreeUnit не вернул тессарину (нет раздачи?)");
            }
            return;
        }
        case 3:
            port.push(cmd::CameraFocus{*g.unit_pose});
            port.push(cmd::CameraSetAltitude{100.0});
            port.run_bus();
            port.print_err("BUSTEST 3: камера центрирована на тессарину, высота 100 м (через шину)");
            bustest_go(g, 4, 1.0f, true);
            return;
        case 4: {
            const auto cam = camera_of(port);
            const bool settled = cam && std::abs(cam->altitude_m - 100.0) < 3.0;
            // A soft wait: within 3 m of the 100 m height the step goes on at once, otherwise
            // after 2 s with whatever the camera reports. With no reply a default Camera fills the
            // log line; the run does not fail here.
            if (!settled && g.elapsed <= 2.0f) return;
            const reply::Camera c = cam.value_or(reply::Camera{});
            port.print_err(fmt::format("BUSTEST: камера подтверждена Query::CameraPose (alt {:.1f} м, фокус {:.4f},{:.4f})",
                                       c.altitude_m, c.lon, c.lat));
            const Reply r = port.query(query::MapSample{*g.unit_pose});
            const reply::MapSample m = std::holds_alternative<reply::MapSample>(r) ? std::get<reply::MapSample>(r)
                                                                                    : reply::MapSample{};
            port.print_err(fmt::format("BUSTEST: MapSample через шину (ok={}): высота {} м, уклон {:.2f}, стройка {:.2f}, "
                                       "лёд {:.2f}, геология «{}»",
                                       m.ok, m.height_m, m.slope, m.buildability, m.ice_probability, m.material_name));
            bustest_go(g, 5);
            return;
        }
        case 5: {
            const std::string path = path_in(g, "01_unit.png");
            const bool ok = screenshot(port, path);
            port.print_err(fmt::format("BUSTEST 4: скриншот тессарины через шину: {} (ok={})", path, ok));
            bustest_go(g, 6, 1.0f);
            return;
        }
        case 6:
            port.push(cmd::Select{{*g.unit}, false});
            port.run_bus();
            port.print_err(fmt::format("BUSTEST 5: тессарина #{} выделена через шину", *g.unit));
            bustest_go(g, 7, 1.0f, true);
            return;
        case 7:
            // The command is a toggle, so it is sent just when the panel is closed; sent blindly
            // it would close an open panel and take away the button that step 8 clicks.
            if (!view.build_panel_open) {
                port.push(cmd::UiPress{UiButton::BuildPanelToggle});
                port.run_bus();
                port.print_err("BUSTEST 5.5: панель строительства раскрыта через UiPress(BuildPanelToggle)");
            }
            bustest_go(g, 8, 1.0f);
            return;
        case 8:
            if (!port.click(UiButton::BuildMainBase)) return;  // not drawn yet
            port.print_err("BUSTEST 6: нажата кнопка ШТАБ через шину (режим размещения)");
            // Starts the search of steps 9 and 10 at the first candidate. Step 9 is not run by
            // this switch but by bustest_placement_step.
            g.tries = 0;
            bustest_go(g, 9, 1.0f);
            return;
        default: return;
    }
}

// Steps 10 to 22: the verdict on the try, the finished building and the look at it.
void headquarters(BusTestGate& g, GatePort& port, const BusTestView& view) {
    switch (g.step) {
        case 10: {
            // Asks about the build ghost that step 9 moved half a second ago. A valid site is
            // confirmed at once; an invalid one sends the run back to step 9 after 0.4 s, a
            // missing reply without a pause. Both ways back raise `tries`, which is what makes the
            // loop end at PLACEMENT_TRIES.
            const Reply r = port.query(query::PlacementValid{});
            const auto* p = std::get_if<reply::Placement>(&r);
            if (p && p->valid) {
                port.push(cmd::BuildConfirm{});
                port.run_bus();
                port.print_err(fmt::format("BUSTEST 7: место #{} ЗЕЛЁНОЕ (Query::PlacementValid) → BuildConfirm через шину",
                                           g.tries));
                // The reset gives construction its own 150 s in step 11, whatever time the search
                // for a site took.
                bustest_go(g, 11, 1.0f, true);
                return;
            }
            if (p) {
                port.print_err(fmt::format("BUSTEST: место #{} невалидно ({}) — пробуем дальше", g.tries, p->message));
                g.tries += 1;
                bustest_go(g, 9, 0.4f);
                return;
            }
            g.tries += 1;
            bustest_go(g, 9);
            return;
        }
        case 11: {
            // Polled until a building within 40 m of the chosen site is present and operational;
            // one that is present but still unfinished keeps the step waiting.
            const Reply r = port.query(query::BuildingNear{*g.site, 40.0});
            const auto* b = std::get_if<reply::Building>(&r);
            if (b && b->present && b->operational) {
                // -1 in the log line means that the distance is unknown, as the unit gave no pose.
                // It has no influence on the result.
                double distance = -1.0;
                if (g.unit)
                    if (auto pose = unit_pose(port, *g.unit)) distance = vesk::ground_distance_m(*pose, *g.site);
                port.print_err(fmt::format("BUSTEST 8: здание ГОТОВО через Query::BuildingNear ({}); расстояние "
                                           "тессарина→здание {:.1f} м",
                                           kind_debug(b->kind), distance));
                bustest_go(g, 12);
            } else if (g.elapsed > 150.0f) {
                bustest_fail(port, "здание не построилось за 150 c");
            }
            return;
        }
        case 12:
            // An empty list clears the selection, and the build panel is toggled just if it is
            // open, so neither is in the close-up that step 13 takes.
            port.push(cmd::Select{{}, false});
            if (view.build_panel_open) port.push(cmd::UiPress{UiButton::BuildPanelToggle});
            port.push(cmd::CameraFocus{*g.site});
            port.push(cmd::CameraSetAltitude{38.0});
            port.run_bus();
            port.print_err("BUSTEST 8.1: через BUS убраны панели и камера наведена на штаб с 38 м");
            bustest_go(g, 13, 1.0f);
            return;
        case 13: {
            const std::string path = path_in(g, "02_hq_close.png");
            screenshot(port, path);
            port.print_err(fmt::format("BUSTEST 8.2: крупный план штаба получен через Query::Screenshot: {}", path));
            bustest_go(g, 14);
            return;
        }
        case 14:
            // Step 12 dropped the selection; it is put back before step 15 presses the
            // first-person button.
            port.push(cmd::Select{{*g.unit}, false});
            port.run_bus();
            port.print_err(fmt::format(
                "BUSTEST 8.25: ближайшая тессарина #{} снова выделена через BUS для бокового осмотра", *g.unit));
            bustest_go(g, 15, 1.0f);
            return;
        case 15:
            port.push(cmd::UiPress{UiButton::FirstPersonToggle});
            port.run_bus();
            port.print_err("BUSTEST 8.26: режим от первого лица включён кнопкой BUS");
            // `k` counts the first-person pictures here and the march pictures later, so each
            // series has to start it at 0.
            g.k = 0;
            bustest_go(g, 16, 1.5f, true);
            return;
        case 16:
            // Steps 16 and 17 alternate, one turning the avatar and the other taking its picture,
            // until k reaches 8. The count is tested before the first-person flag, so once the
            // series is complete that flag no longer matters.
            if (g.k >= FP_PICTURES) {
                bustest_go(g, 18);
                return;
            }
            if (!view.first_person) {
                // The limit counts from the button press in step 15, as the loop does not reset
                // `elapsed`. Should first person be lost late in the series, the run can therefore
                // fail at once.
                if (g.elapsed > 5.0f) bustest_fail(port, "режим от первого лица не включился через BUS");
                return;
            }
            // The first pass sends no turn and 0.42 in the last field; the seven others send the
            // 45° turn and 0 there.
            port.push(cmd::AvatarCtl{*g.unit, 0, 0, g.k == 0 ? 0.0f : QUARTER_TURN_RAD, g.k == 0 ? 0.42f : 0.0f});
            port.run_bus();
            // Leaves the view 0.55 s to follow the command before step 17 captures it.
            bustest_go(g, 17, 0.55f);
            return;
        case 17:
            screenshot(port, path_in(g, fmt::format("02_hq_fp_{}.png", g.k)));
            g.k += 1;
            bustest_go(g, 16);
            return;
        case 18:
            port.push(cmd::UiPress{UiButton::FirstPersonToggle});
            port.run_bus();
            port.print_err("BUSTEST 8.27: круговой осмотр завершён, выход из FP нажат через BUS");
            bustest_go(g, 19, 0.0f, true);
            return;
        case 19:
            // The flag in the view, not the press, proves that first person has ended; the camera
            // steps after it wait for that.
            if (!view.first_person) {
                port.print_err("BUSTEST 8.28: выход из FP подтверждён; получено 8 боковых BUS-кадров");
                bustest_go(g, 20);
            } else if (g.elapsed > 5.0f) {
                bustest_fail(port, "режим от первого лица не завершился через BUS");
            }
            return;
        case 20:
            port.push(cmd::CameraSetAltitude{650.0});
            port.run_bus();
            port.print_err("BUSTEST 8.3: камера поднята через BUS на 650 м для полного радиуса 250 м");
            bustest_go(g, 21, 1.0f);
            return;
        case 21: {
            const std::string path = path_in(g, "02_hq_zone.png");
            screenshot(port, path);
            port.print_err(fmt::format("BUSTEST 8.4: полный кадр территории получен через Query::Screenshot: {}", path));
            bustest_go(g, 22);
            return;
        }
        case 22:
            port.push(cmd::Select{{*g.unit}, false});
            // The reverse of step 12: here the panel is wanted in the picture, so the toggle is
            // pressed when it is closed.
            if (!view.build_panel_open) port.push(cmd::UiPress{UiButton::BuildPanelToggle});
            port.push(cmd::CameraFocus{*g.site});
            port.push(cmd::CameraSetAltitude{100.0});
            port.run_bus();
            // Makes step 23 begin with the picture of the building and not with that of the panel.
            g.built_shot = false;
            bustest_go(g, 23, 1.0f);
            return;
        default: return;
    }
}

}  // namespace

// The metres are divided by the planet's radius because offset_on_sphere takes angles. Try 0 lies
// 16 m east, try 2 lies 16 m north, and try 11 is on the second ring at 135°: r = 24 m, about 17 m
// west and 17 m north.
DVec3 placement_candidate(const DVec3& unit, uint64_t tries) {
    const double theta = static_cast<double>(tries % 8) * PLACEMENT_STEP_RAD;
    const double r = 16.0 + 8.0 * static_cast<double>(tries / 8);
    const TangentBasis b = tangent_basis(unit);
    return offset_on_sphere(unit, b.east, b.north, r * std::cos(theta) / PLANET_RADIUS_M,
                            r * std::sin(theta) / PLANET_RADIUS_M);
}

// The two angles are the header's 5,000 and 1,500 km divided by a radius of 3,389.5 km. They are
// written out, so unlike march_target they do not follow a change of PLANET_RADIUS_M.
DVec3 far_focus(const DVec3& focus) {
    const TangentBasis b = tangent_basis(focus);
    return offset_on_sphere(focus, b.east, b.north, 1.475143826523086, 0.4425431479569258);
}

DVec3 march_target(const DVec3& focus) {
    const TangentBasis b = tangent_basis(focus);
    return offset_on_sphere(focus, b.east, b.north, 300.0 / PLANET_RADIUS_M, 0.0);
}

std::string bustest_result_line(bool quit) {
    return fmt::format("BUSTEST_RESULT {}: сценарий (Play→найти тессарину→камера 100м→скрин→выделить→ШТАБ→зелёное "
                       "место→постройка→готово→ТУР ЗАЛЕЖЕЙ→кнопка +1000→Query::State→Move отряда→серия кадров "
                       "марша→меню→Exit) {} ТОЛЬКО через шину",
                       quit ? "OK" : "FAIL", quit ? "пройден" : "НЕ пройден");
}

// The ranges are tested in ascending order, so each line needs just its upper bound. Step 9 falls
// into the headquarters' range, where no case matches and nothing happens. `pause` is not looked
// at here, in contrast to the placement step.
void bustest_step(BusTestGate& g, GatePort& port, const BusTestView& view) {
    if (!g.enabled || g.step >= BUSTEST_OFF) return;
    if (g.step <= 8) return opening(g, port, view);
    if (g.step <= 22) return headquarters(g, port, view);
    if (g.step == 23) return headquarters_pictures(g, port);
    if (g.step <= 28) return hq_perf_steps(g, port);
    if (g.step <= 32) return deposit_tour(g, port, view);
    spawn_and_march(g, port, view);
}

// Kept apart from bustest_step because it projects the candidate to the screen, which has to use
// the camera of the current frame. It tests the pause itself, so the waits set by steps 8 and 10
// hold here too.
void bustest_placement_step(BusTestGate& g, GatePort& port, const BusTestView& view) {
    if (!g.enabled || g.step != 9 || g.pause > 0.0f) return;
    if (g.tries >= PLACEMENT_TRIES)
        return bustest_fail(port, fmt::format("не нашёл валидное (зелёное) место у тессарины за {} проб", g.tries));
    const DVec3 candidate = placement_candidate(*g.unit_pose, g.tries);
    // Kept for the later steps: once this try is confirmed, step 11 looks for the building around
    // this point and the camera is aimed at it.
    g.site = candidate;
    if (view.project)
        if (auto ndc = view.project(candidate)) {
            port.push(cmd::BuildMove{*ndc});
            port.run_bus();
        }
    bustest_go(g, 10, 0.5f);
}

}  // namespace vesk::demo_gates
