/*
 * Runs a scripted march as a state machine: press Play, aim the camera, click the spawn control,
 * order the move, then take pictures until the series is complete. March_step runs one step per
 * call, and a step that is not ready returns without changing the step number, so it is tried
 * again on the next call. The steps share the gate record, whose elapsed time must be advanced
 * before the call because march_step takes no dt. The march target is fixed while aiming and used
 * two steps later.
 */
#include "demo_gates/march_test.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "demo_gates/bustest.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

// Clearing the clock with the step makes each delay count from the moment its step began.
void march_advance(MarchGate& g, uint32_t step) {
    g.step = step;
    g.elapsed = 0.0f;
}

void march_fail(GatePort& port, std::string_view why) {
    GateEnd end;
    end.line = result_line("MARCHTEST_RESULT", Verdict::Fail, why);
    port.end(end);
}

void march_start_game(MarchGate& g, GatePort& port) {
    if (g.elapsed < MARCH_PLAY_AFTER_S) return;
    port.push(cmd::UiPress{UiButton{UiButtonKind::MenuPlay}});
    port.print_err("MARCHTEST: Play через шину");
    march_advance(g, 1);
}

void aim_camera(MarchGate& g, GatePort& port, const ArmyView& view) {
    // There is no time-out: the step waits here until the game plays.
    if (!port.screen().playing) return;
    // The system's own words for the cause: the folder is named once, by the line.
    std::error_code ec;
    // A folder that already exists is no error, so a repeated run writes into the same one.
    std::filesystem::create_directories(g.dir, ec);
    if (ec) return march_fail(port, fmt::format("папка кадров {}: {}", g.dir, ec.message()));
    if (g.base && !view.enemy_base) return march_fail(port, "вражеской базы нет (убери VESK_NOENEMY)");
    const auto cam = camera_of(port);
    if (!cam) return;
    // Both points are worked out from the focus as it is before the commands below move the
    // camera. The target is kept in the record because the move order comes later, when that focus
    // is gone.
    const MarchPoints points = march_points(g.base, camera_focus(*cam), view.enemy_base);
    port.push(cmd::CameraFocus{points.camera});
    port.push(cmd::CameraSetAltitude{MARCH_SPAWN_ALT_M});
    g.target = points.target;
    port.print_err(fmt::format("MARCHTEST: режим {}, камера на точку спавна", g.base ? "СКВОЗЬ БАЗУ" : "ОТКРЫТАЯ МЕСТНОСТЬ"));
    g.spawn = {};
    march_advance(g, 2);
}

void spawn_clicks(MarchGate& g, GatePort& port, const ArmyView& view) {
    // Both early returns leave the clock running, so the click is tried again next frame; a click
    // that lands restarts the wait for the next one.
    switch (spawn_click(g.spawn, port, g.elapsed, view.live_units, "MARCHTEST")) {
        case SpawnClick::NotDue: return;
        case SpawnClick::NotDrawn: return;
        case SpawnClick::Clicked: break;
    }
    g.elapsed = 0.0f;
    if (g.spawn.clicks >= MARCH_CLICKS) march_advance(g, 3);
}

void send_march(MarchGate& g, GatePort& port, const ArmyView& view) {
    // Counted from the last spawn click, whose step change cleared the clock.
    if (g.elapsed < MARCH_MOVE_AFTER_S) return;
    // The enemy holds fire: the pictures show the march, not a battle.
    port.push(cmd::FactionStance{1, false});
    march_order(port, view.own_alive, g.target);
    if (g.base && view.enemy_base) {
        port.push(cmd::CameraFocus{*view.enemy_base});
        port.push(cmd::CameraSetAltitude{MARCH_BASE_ALT_M});
    }
    port.run_bus();
    port.print_err(fmt::format("MARCHTEST: {} тессарин, Move {}; кадр каждые 2.5 с", view.own_alive.size(),
                               g.base ? "СКВОЗЬ базу" : "на дальнюю точку"));
    // The series starts from the tick of the order, so the first picture comes a full interval
    // into the march. If the tick is empty here, film takes the first one it sees.
    g.frames = 0;
    g.last_tick = view.tick;
    g.picture.reset();
    march_advance(g, 4);
}

// The pictures' spacing counts the world's ticks: with slow frames the frames' clock (at most
// 0.1 s a frame) falls behind the march, which could then reach the base's end before the series.
void film(MarchGate& g, GatePort& port, const ArmyView& view) {
    if (!view.tick) return;
    if (!g.last_tick) g.last_tick = view.tick;
    if (*view.tick < *g.last_tick + MARCH_FRAME_EVERY_TICKS) return;
    // Each picture waits for the one before it, so the result line vouches for the whole series.
    if (g.picture && !port.file_exists(*g.picture)) return;
    g.picture.reset();
    // Reached only after a further interval and once the last picture's file exists. Names are
    // numbered from zero, so an open series ends with index 17 and a base series with 25.
    if (g.frames >= (g.base ? MARCH_BASE_FRAMES : MARCH_OPEN_FRAMES)) {
        GateEnd end;
        end.line = fmt::format("MARCHTEST_RESULT OK: {} кадров ({}) в {}", g.frames,
                               g.base ? "сквозь базу" : "открытая местность", g.dir);
        end.code = EXIT_OK;
        port.end(end);
        return;
    }
    // On open ground the camera follows the army, and the bus runs first so that the move is
    // carried out before the picture is requested. Through the base it stays where send_march put
    // it.
    if (!g.base && view.own_centre) {
        port.push(cmd::CameraFocus{*view.own_centre});
        port.run_bus();
    }
    const std::string path = fmt::format("{}/{}", g.dir, march_picture_name(g.base, g.frames));
    if (!screenshot(port, path)) return;  // asked again next frame
    g.picture = path;
    g.frames += 1;
    // The next interval counts from this picture, not from when it was due, so a late picture
    // shifts the rest instead of bunching them.
    g.last_tick = view.tick;
}

}  // namespace

// Negative metres move the other way along t. The result is a unit vector again; the step is a
// straight one along the tangent, which matches the arc closely while metres are tiny against the
// radius.
DVec3 moved_along(const DVec3& x, const DVec3& t, double metres) {
    return glm::normalize(x + (metres / PLANET_RADIUS_M) * t);
}

MarchPoints march_points(bool through_base, const DVec3& focus, const std::optional<DVec3>& base) {
    if (through_base && base) {
        const DVec3 v = tangent_direction(*base, focus);
        return {moved_along(*base, v, MARCH_BASE_OFFSET_M), moved_along(*base, v, -MARCH_BASE_OFFSET_M)};
    }
    // The tangent is taken anew at the camera, since the one at the focus does not lie in the
    // ground plane there. The target ends up about 1500 m from the focus. A base run without a
    // base would also land here, but aim_camera has already ended it.
    const DVec3 away = base ? -tangent_direction(focus, *base) : tangent_basis(focus).east;
    const DVec3 camera = moved_along(focus, away, MARCH_OPEN_OFFSET_M);
    return {camera, moved_along(camera, -tangent_direction(camera, focus), MARCH_OPEN_FURTHER_M)};
}

std::string march_picture_name(bool through_base, uint32_t index) {
    return fmt::format("march_{}_{:02}.png", through_base ? "base" : "open", index);
}

void march_step(MarchGate& g, GatePort& port, const ArmyView& view) {
    switch (g.step) {
        case 0: return march_start_game(g, port);
        case 1: return aim_camera(g, port, view);
        case 2: return spawn_clicks(g, port, view);
        case 3: return send_march(g, port, view);
        case 4: return film(g, port, view);
        default: return;
    }
}

}  // namespace vesk::demo_gates
