/*
 * Runs an eight-step machine that watches the model board and launch the hopper, and asks for a
 * picture of each. llm_hop_step picks the method for the current step; it returns to be tried
 * again next frame, ends the gate, or does its work and advances. The gate record carries the pad,
 * colony centre, deadlines and picture path from step to step, so the steps must run in order.
 */
#include "demo_gates/llm_hop.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/port_hopper.h"

namespace vesk::demo_gates {
namespace {

constexpr uint8_t LLM_HOP_PARKED = 0;
constexpr uint8_t LLM_HOP_AUTO_FLIGHT = 1;

DVec3 llm_hop_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

void llm_hop_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::LlmHop, message)); }

void llm_hop_advance(LlmHopGate& g, uint32_t step) { g.step = step; }

std::string llm_hop_in_folder(const LlmHopGate& g, const char* name) { return (std::filesystem::path(g.dir) / name).string(); }

bool camera_within(GatePort& port, double altitude, double tolerance) {
    // The bound is strict, and a missing camera answer counts as not there yet: with 300 and 20,
    // an altitude of 319 passes and 320 does not.
    const auto camera = camera_of(port);
    return camera && std::abs(camera->altitude_m - altitude) < tolerance;
}

bool flying_with_crew(const HopperProbe& h) {
    // All three must hold: a remaining time above 1 s, someone aboard and the automatic-flight
    // state. A launch with an empty cabin therefore does not count.
    return h.eta_s > LLMHOP_MIN_ETA_S && h.passengers > 0 && h.state == LLM_HOP_AUTO_FLIGHT;
}

void llm_hop_wait_for_colony(LlmHopGate& g, GatePort& port) {
    const auto state = state_of(port);
    if (!state) return llm_hop_fail(port, "Query::State не видит колонию модели");
    const auto outcome = check_full_colony(*state);
    // An unfinished colony is checked again next frame; a Failed outcome ends the gate.
    if (std::holds_alternative<NotYet>(outcome)) return;
    if (const auto* f = std::get_if<Failed>(&outcome)) return llm_hop_fail(port, fmt::format("инфраструктурный гейт: {}", f->message));
    const auto& report = std::get<FullColonyReport>(outcome);
    if (auto made = make_folder(g.dir); !made)
        return llm_hop_fail(port, fmt::format("не создана папка кадров: {}", made.error().to_string()));
    // Leftover files of an earlier run must go before the first request: later steps accept a
    // picture as soon as its path exists, so an old one would pass for the new.
    for (const char* old : {LLMHOP_BOARDED_PICTURE, LLMHOP_FLIGHT_PICTURE, LLMHOP_RESULT_FILE})
        (void)remove_file(llm_hop_in_folder(g, old));
    g.pad_idx = report.pad_idx;
    g.centre = report.colony_centre;
    // The model's time starts once the colony is complete: a report at tick 2000 sets the deadline
    // at 11,000.
    g.model_deadline = sat_add(report.tick, LLMHOP_MODEL_TICKS);
    port.push(cmd::SelectBuilding{report.pad_idx});
    port.push(cmd::CameraFocus{llm_hop_dvec(report.colony_centre)});
    port.push(cmd::CameraSetAltitude{LLMHOP_BASE_ALT_M});
    port.print_err(llm_hop_colony_line(report));
    llm_hop_advance(g, 1);
}

void wait_for_boarding(LlmHopGate& g, GatePort& port) {
    const auto r = hopper_of(port);
    if (!r) return llm_hop_fail(port, "Query::State потерял хоппер до погрузки");
    // The board_seen flag must be backed by the world state: parked, with passengers aboard.
    if (g.board_seen && r->hopper.state == LLM_HOP_PARKED && r->hopper.passengers != 0) {
        if (!g.pad_idx) return llm_hop_fail(port, "потерян индекс пада");
        if (!g.centre) return llm_hop_fail(port, "потерян центр полной базы");
        port.push(cmd::SelectBuilding{*g.pad_idx});
        port.push(cmd::CameraFocus{llm_hop_dvec(*g.centre)});
        port.push(cmd::CameraSetAltitude{LLMHOP_BASE_ALT_M});
        // Gives the queued camera commands 30 ticks before shoot_boarded looks at the view.
        g.wait_tick = sat_add(r->tick, LLMHOP_BOARD_SETTLE_TICKS);
        port.print_err(fmt::format("LLMHOPTEST 2: модель реально погрузила {} тессарин; камера базы 300 м — BUS",
                                   r->hopper.passengers));
        return llm_hop_advance(g, 2);
    }
    // Tested after the success branch, so a boarding seen on the deadline tick itself still
    // counts.
    if (r->tick >= g.model_deadline) llm_hop_fail(port, "модель не выполнила успешный hopper_board за 300 с");
}

void shoot_boarded(LlmHopGate& g, GatePort& port) {
    const auto r = hopper_of(port);
    if (!r) return llm_hop_fail(port, "хоппер исчез перед кадром погрузки");
    if (r->tick < g.wait_tick) return;
    // Checked in each frame once the settle time is over, also while the camera is still
    // travelling, so the picture is not requested for a hopper that has emptied or taken off.
    if (r->hopper.passengers == 0 || r->hopper.state != LLM_HOP_PARKED)
        return llm_hop_fail(port, "модель запустила корабль до доказательного кадра погрузки");
    if (!camera_within(port, LLMHOP_BASE_ALT_M, LLMHOP_BASE_TOLERANCE_M)) return;
    const std::string path = llm_hop_in_folder(g, LLMHOP_BOARDED_PICTURE);
    if (!screenshot(port, path)) return llm_hop_fail(port, "Query::Screenshot не принял кадр");
    g.shot = path;
    llm_hop_advance(g, 3);
}

void wait_boarded_picture(LlmHopGate& g, GatePort& port) {
    if (!g.shot) return;
    if (!port.file_exists(*g.shot)) return;
    const auto r = hopper_of(port);
    if (!r) return llm_hop_fail(port, "хоппер исчез после кадра погрузки");
    // The launch gets its own 9000 ticks, counted from the saved picture, so time spent on
    // boarding is not taken from it.
    g.model_deadline = sat_add(r->tick, LLMHOP_MODEL_TICKS);
    port.print_err("LLMHOPTEST 3: кадр погрузки сохранён; ждём hopper_launch модели");
    llm_hop_advance(g, 4);
}

void wait_for_launch(LlmHopGate& g, GatePort& port) {
    const auto r = hopper_of(port);
    if (!r) return llm_hop_fail(port, "Query::State потерял хоппер перед стартом");
    if (g.launch_seen && flying_with_crew(r->hopper)) {
        // Aims at where the hopper is now. It flies on during the 120-tick settle time, which is
        // why the next step aims again.
        port.push(cmd::CameraFocus{llm_hop_dvec(r->hopper.normal)});
        port.push(cmd::CameraSetAltitude{LLMHOP_FLIGHT_ALT_M});
        g.wait_tick = sat_add(r->tick, LLMHOP_FLIGHT_SETTLE_TICKS);
        port.print_err(fmt::format("LLMHOPTEST 4: модель реально запустила хоппер — борт {}, ETA {:.1f} с",
                                   r->hopper.passengers, r->hopper.eta_s));
        return llm_hop_advance(g, 5);
    }
    if (r->tick >= g.model_deadline) llm_hop_fail(port, "модель не выполнила успешный hopper_launch за 300 с");
}

void refocus_on_flight(LlmHopGate& g, GatePort& port) {
    const auto r = hopper_of(port);
    if (!r) return llm_hop_fail(port, "хоппер исчез при наведении на полёт");
    if (r->tick < g.wait_tick) return;
    // Only the focus is sent again; the altitude requested at launch stands. Another 30 ticks pass
    // before the picture.
    port.push(cmd::CameraFocus{llm_hop_dvec(r->hopper.normal)});
    g.wait_tick = sat_add(r->tick, LLMHOP_REFOCUS_TICKS);
    llm_hop_advance(g, 6);
}

void shoot_flight(LlmHopGate& g, GatePort& port) {
    const auto r = hopper_of(port);
    if (!r) return llm_hop_fail(port, "хоппер исчез перед кадром полёта");
    if (r->tick < g.wait_tick) return;
    // A flight that ended while the camera settled fails the gate, since a picture taken now would
    // show no crewed flight.
    if (!flying_with_crew(r->hopper)) return llm_hop_fail(port, "полёт закончился до доказательного кадра");
    if (!camera_within(port, LLMHOP_FLIGHT_ALT_M, LLMHOP_FLIGHT_TOLERANCE_M)) return;
    const std::string path = llm_hop_in_folder(g, LLMHOP_FLIGHT_PICTURE);
    if (!screenshot(port, path)) return llm_hop_fail(port, "Query::Screenshot не принял кадр");
    g.shot = path;
    llm_hop_advance(g, 7);
}

void finish_on_flight_picture(LlmHopGate& g, GatePort& port) {
    if (!g.shot) return llm_hop_fail(port, "потерян путь кадра полёта");
    if (!port.file_exists(*g.shot)) return;
    // The OK line takes its passengers, fuel and remaining time from this fresh reading, not from
    // the moment of launch.
    const auto r = hopper_of(port);
    if (!r) return llm_hop_fail(port, "хоппер исчез после кадра полёта");
    GateEnd end;
    end.line = llm_hop_ok_line(r->hopper);
    end.stream = ResultStream::StdErr;
    end.folder = g.dir;
    end.file = LLMHOP_RESULT_FILE;
    end.code = EXIT_OK;
    port.end(end);
}

}  // namespace

std::string llm_hop_colony_line(const FullColonyReport& r) {
    return fmt::format(
        "LLMHOPTEST 1: BUS подтвердил полную колонию — {} тессарин, 9 зданий, энергия {}, вода {:.1f}; ждём tool модели",
        r.alive_own, signed_shortest(r.power_balance), r.water);
}

std::string llm_hop_ok_line(const HopperProbe& h) {
    return fmt::format(
        "LLMHOPTEST_RESULT OK: FULL_COLONY=1 MODEL_TOOLS=2 BOARD=1 LAUNCH=1 PASSENGERS={} FUEL={:.1f} ETA={:.1f} "
        "CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1",
        h.passengers, h.fuel_kg, h.eta_s);
}

bool llm_hop_steps(const LlmHopGate& g, const LlmTestDriver& start) {
    // With the gate enabled, steps 0 to 6 run whatever the start driver does. Only step 7 waits
    // for start.enabled to drop, which llm_test_step does after printing its result.
    return g.enabled && !(g.step == LLMHOP_LAST_STEP && start.enabled);
}

void llm_hop_step(LlmHopGate& g, GatePort& port, float) {
    if (!port.screen().playing) return;
    switch (g.step) {
        case 0: return llm_hop_wait_for_colony(g, port);
        case 1: return wait_for_boarding(g, port);
        case 2: return shoot_boarded(g, port);
        case 3: return wait_boarded_picture(g, port);
        case 4: return wait_for_launch(g, port);
        case 5: return refocus_on_flight(g, port);
        case 6: return shoot_flight(g, port);
        case LLMHOP_LAST_STEP: return finish_on_flight_picture(g, port);
        default: return;
    }
}

}  // namespace vesk::demo_gates
