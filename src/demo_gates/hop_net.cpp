/*
 * Checks in four steps that hopper commands do nothing in a network match: wait for a full colony,
 * push the commands, compare the colony after a pause, and end the run once the picture exists.
 * The report kept in the first step is the yardstick, as its hopper is compared with the one read
 * after the commands. The single deadline changes its meaning: in the first step it is the latest
 * tick for the colony, afterwards the earliest tick at which the step may act.
 */
#include "demo_gates/hop_net.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/port_hopper.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

DVec3 hop_net_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

void hop_net_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::HopNet, message)); }

void hop_net_advance(HopNetGate& g, uint32_t step) { g.step = step; }

// Which of the interface list's answers: none for a reply of another kind.
std::optional<std::string> ui_text(GatePort& port) {
    const Reply r = port.query(query::UiList{});
    if (const auto* ui = std::get_if<reply::Ui>(&r)) return ui->json;
    return std::nullopt;
}

void wait_for_colony(HopNetGate& g, GatePort& port) {
    const auto state = state_of(port);
    if (!state) return hop_net_fail(port, "Query::State не видит сетевую колонию");
    const auto tick = unsigned_of(field(*state, "tick"));
    if (!tick) return hop_net_fail(port, "Query::State не вернул сетевой tick");
    // Zero means not set yet, so the limit counts from the first tick seen: a first tick of 200
    // gives 290, and later frames do not move it.
    if (g.deadline == 0) g.deadline = sat_add(*tick, HOPNET_COLONY_TICKS);
    const auto outcome = check_full_colony(*state);
    if (std::holds_alternative<NotYet>(outcome)) {
        // The limit matters only while the colony is incomplete; one found full on a late frame
        // still passes.
        if (*tick >= g.deadline)
            return hop_net_fail(port, "предусловие кадра не выполнено: нет 9 зданий, 40 тессарин или готового хоппера");
        return;
    }
    if (const auto* f = std::get_if<Failed>(&outcome)) return hop_net_fail(port, fmt::format("предусловие кадра: {}", f->message));
    const auto& report = std::get<FullColonyReport>(outcome);
    g.report = report;
    port.push(cmd::SelectBuilding{report.pad_idx});
    port.push(cmd::CameraFocus{hop_net_dvec(report.colony_centre)});
    port.push(cmd::CameraSetAltitude{HOPNET_CAMERA_ALT_M});
    port.run_bus();
    g.deadline = sat_add(report.tick, HOPNET_SETTLE_TICKS);
    hop_net_advance(g, 1);
    port.print_err(hop_net_colony_line(report));
}

// Checks that the buttons are hidden and the camera has settled before any command goes out, so
// that a fault found here cannot be blamed on the commands.
void send_blocked_commands(HopNetGate& g, GatePort& port) {
    const auto reading = hopper_of(port);
    if (!reading) return hop_net_fail(port, "Query::State потерял хоппер перед сетевым блоком");
    if (reading->tick < g.deadline) return;
    const auto ui = ui_text(port);
    if (!ui) return hop_net_fail(port, "Query::UiList вернул неверный тип ответа");
    if (!pad_buttons_hidden(*ui)) return hop_net_fail(port, "в сетевом матче видна хотя бы одна кнопка хоппера");
    const auto camera = camera_of(port);
    // Strictly less than 20 m from 300 passes: 281 does, 320 does not. The negated form also
    // refuses a NaN.
    if (!camera || !(std::abs(camera->altitude_m - HOPNET_CAMERA_ALT_M) < HOPNET_CAMERA_TOLERANCE_M))
        return hop_net_fail(port, "Query::CameraPose не подтвердил высоту базы 300 м");
    if (!g.report) return hop_net_fail(port, "нет BUS-базы хоппера");
    for (Command& c : hop_net_commands(g.report->hopper.faction, g.report->pad_idx, g.report->hopper.normal))
        port.push(std::move(c));
    port.run_bus();
    g.deadline = sat_add(reading->tick, HOPNET_BLOCKED_TICKS);
    hop_net_advance(g, 2);
    port.print_err("HOPNETTEST 2: все шесть команд хоппера поданы через BUS");
}

void check_nothing_changed(HopNetGate& g, GatePort& port) {
    const auto state = state_of(port);
    if (!state) return hop_net_fail(port, "Query::State исчез после заблокированных команд");
    // The colony is judged once, at the deadline: a building that flickers while the world
    // settles is no failure. A state without a tick goes on to the check, which names it.
    if (const auto tick = unsigned_of(field(*state, "tick")); tick && *tick < g.deadline) return;
    const auto outcome = check_full_colony(*state);
    if (std::holds_alternative<NotYet>(outcome))
        return hop_net_fail(port, "после hopper-команд разрушилось предусловие полной колонии");
    if (const auto* f = std::get_if<Failed>(&outcome))
        return hop_net_fail(port, fmt::format("после hopper-команд: {}", f->message));
    const auto& now = std::get<FullColonyReport>(outcome);
    if (!g.report) return hop_net_fail(port, "нет исходного BUS-состояния хоппера");
    // Compared with the hopper kept before the commands were pushed, so a change made by any one
    // of the six is caught here.
    if (!HopperProbe::same_as(g.report->hopper, now.hopper))
        return hop_net_fail(port, "локальный sim изменился от заблокированной hopper-команды");
    const auto ui = ui_text(port);
    if (!ui) return hop_net_fail(port, "повторный Query::UiList вернул неверный ответ");
    if (!pad_buttons_hidden(*ui)) return hop_net_fail(port, "кнопки хоппера появились после ожидания");
    if (auto made = make_folder(g.dir); !made) return hop_net_fail(port, fmt::format("не создана папка кадра: {}", made.error().to_string()));
    // An old picture of this name is removed before the request, because the next step takes the
    // mere existence of the file as proof that the picture was taken.
    const std::string path = (std::filesystem::path(g.dir) / HOPNET_PICTURE).string();
    (void)remove_file(path);
    if (!screenshot(port, path)) return hop_net_fail(port, "Query::Screenshot не принял кадр");
    g.shot = path;
    hop_net_advance(g, 3);
}

// Comes back each frame until the file appears, and only then reports success.
void finish_on_picture(HopNetGate& g, GatePort& port) {
    if (!g.shot) return hop_net_fail(port, "путь кадра потерян");
    if (!port.file_exists(*g.shot)) return;
    GateEnd end;
    end.line = hop_net_ok_line(*g.shot);
    end.stream = ResultStream::StdErr;
    end.folder = g.dir;
    end.file = HOPNET_RESULT_FILE;
    end.code = EXIT_OK;
    port.end(end);
}

}  // namespace

// The step runs along the tangent and is then pulled back to the sphere, so for a unit normal the
// angle is atan(0.0059006), about 0.2 m short over 20 km.
Vec3 hop_net_launch_target(const Vec3& n) {
    const DVec3 p = hop_net_dvec(n);
    const DVec3 t = tangent_basis(p).east;
    const DVec3 target = glm::normalize(p + HOPNET_LAUNCH_ANGLE * t);
    return {target.x, target.y, target.z};
}

// Side, pad and position come from the real hopper's report: commands addressed to another one
// would leave it untouched whether or not they were blocked.
std::vector<Command> hop_net_commands(uint8_t side, uint64_t pad_idx, const Vec3& hopper_normal) {
    const Vec3 target = hop_net_launch_target(hopper_normal);
    return {
        cmd::HopperBoard{side, pad_idx, {}},
        cmd::HopperLaunch{side, hop_net_dvec(target)},
        cmd::HopperUnload{side},
        cmd::HopperCockpit{side},
        cmd::HopperCtl{side, 0.2f, 0.2f, 0.0f, 1.0f, 0.0f},
        cmd::HopperCockpitExit{side},
    };
}

std::string hop_net_colony_line(const FullColonyReport& r) {
    return fmt::format(
        "HOPNETTEST 1: BUS подтвердил 9 зданий, {} тессарин, энергию {}, воду {:.1f}; пад выбран, камера базы 300 м",
        r.alive_own, signed_shortest(r.power_balance), r.water);
}

// Only the path varies. The counts are fixed text, so a change to the command list or to the
// colony's conditions must be repeated here.
std::string hop_net_ok_line(const std::string& picture) {
    return fmt::format(
        "HOPNETTEST_RESULT OK: FULL_COLONY=1 TESSARINS=40 POWER_POSITIVE=1 UI_HIDDEN=1 COMMANDS_BLOCKED=6 "
        "CAMERA_QUERY=1 SCREENSHOT={} BUS_ONLY=1",
        picture);
}

void hop_net_step(HopNetGate& g, GatePort& port, float) {
    switch (g.step) {
        case 0: return wait_for_colony(g, port);
        case 1: return send_blocked_commands(g, port);
        case 2: return check_nothing_changed(g, port);
        case 3: return finish_on_picture(g, port);
        default: return;
    }
}

}  // namespace vesk::demo_gates
