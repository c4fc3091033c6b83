/*
 * Follows fuel from the plant to the landing pad and ends the run with a verdict. A call of
 * fuel_step first deals with an awaited picture, then reads the state through the port, updates
 * the highest pad fuel and the tanker flag, and only after that acts on g.phase. The phases run
 * from waiting for the colony, through waiting for the delivery and picturing plant and pad, to
 * verify. Peak and flag are gathered in whatever phase the gate is in, so a delivery seen early
 * still counts.
 */
#include "demo_gates/fuel_gate.h"

#include <array>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/camera_aim.h"
#include "demo_gates/colony_checks.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/snapshot_probes.h"
#include "demo_gates/tick_marks.h"

namespace vesk::demo_gates {
namespace {

DVec3 fuel_gate_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

void fuel_gate_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::Fuel, message)); }

// Picture `index` (0 the plant, 1 the pad): the camera is sent over the building first, and
// the picture is asked once it shows that view (a camera that never does fails the gate); the
// path becomes pending. `step` counts the camera moves sent.
void picture_phase(FuelGate& g, GatePort& port, uint32_t index, const Vec3& normal, std::string_view name,
                   FuelPhase waiting) {
    const CameraView view{fuel_gate_dvec(normal), FUEL_SHOT_ALTITUDE_M};
    switch (camera_moved_to(g, port, index, view)) {
        case CameraWait::Waiting: return;
        // The altitude and normal of the wanted view go into the message, together with the
        // picture that could not be taken.
        case CameraWait::TimedOut: return fuel_gate_fail(port, fmt::format("{} ({})", camera_miss(port, view), name));
        case CameraWait::Shows: break;
    }
    const std::string path = (std::filesystem::path(g.dir) / name).string();
    if (!screenshot(port, path)) {
        fuel_gate_fail(port, "Query::Screenshot не принял событийный кадр");
        return;
    }
    g.pending_shot = path;
    // Set together with pending_shot. The waiting phase is left only by the file check at the top
    // of fuel_step, so one must not be set without the other.
    g.phase = waiting;
}

void wait_infrastructure(FuelGate& g, GatePort& port, const Json& state, uint64_t tick) {
    // 0 means not set yet, so the colony's time starts with the first state seen in this phase
    // rather than at tick 0.
    if (g.deadline == 0) g.deadline = sat_add(tick, FUEL_COLONY_WAIT_TICKS);
    const auto outcome = check_full_colony(state);
    if (std::holds_alternative<NotYet>(outcome)) {
        if (tick >= g.deadline) {
            const uint64_t alive = unsigned_of(field(state, "alive_own")).value_or(0);
            fuel_gate_fail(port, fmt::format("колония с криозаводом и падом не построена в срок: живых {}, здания [{}]", alive,
                                   own_buildings_summary(state)));
        }
        return;
    }
    // Unlike NotYet, a Failed answer is final and ends the run without using up the deadline.
    if (const auto* broken = std::get_if<Failed>(&outcome)) {
        fuel_gate_fail(port, fmt::format("инфраструктура: {}", broken->message));
        return;
    }
    const auto& report = std::get<FullColonyReport>(outcome);
    // Looked up again because the report carries the pad's normal but not the plant's, and the
    // first picture needs it.
    const auto plant = find_own_building(state, "FuelPlant");
    if (!plant) {
        fuel_gate_fail(port, "в наблюдении шины нет криозавода");
        return;
    }
    if (auto made = make_folder(g.dir); !made) {
        fuel_gate_fail(port, fmt::format("не создана папка кадров: {}", made.error().to_string()));
        return;
    }
    g.plant_normal = plant->normal;
    g.pad_normal = report.pad_normal;
    // Sent once, since the phase changes in this same call.
    port.push(cmd::GrantResources{0, 0.0f, 0.0f, FUEL_WATER_GRANT}, CommandOrigin::replay());
    // The same field now times the delivery, counted from this tick, so time left over from the
    // colony wait is not carried on.
    g.deadline = sat_add(tick, FUEL_TANKER_WAIT_TICKS);
    g.phase = FuelPhase::WaitTanker;
}

void verify(FuelGate& g, GatePort& port, const Json& state) {
    // Both fuel figures are only for the result line: a hopper or plant that cannot be read shows
    // as 0 and does not fail the gate.
    const float hopper_fuel = HopperProbe::from_state(state).transform([](const HopperProbe& h) { return h.fuel_kg; }).value_or(0.0f);
    const float plant_fuel =
        find_own_building(state, "FuelPlant").transform([](const OwnBuilding& b) { return b.store; }).value_or(0.0f);
    if (!g.tanker_seen) {
        fuel_gate_fail(port, "ни одна тессарина не везла криобак (статус «НЕСУ ТОПЛИВО»)");
        return;
    }
    // The same threshold as in the WaitTanker phase, so keep the two in step. The negated form
    // also rejects NaN.
    if (!(g.peak_pad_fuel > 1.0f)) {
        fuel_gate_fail(port, "баки пада так и не наполнились — топливо не доехало");
        return;
    }
    GateEnd end;
    end.line = fmt::format(
        "FUELTEST_RESULT OK: танкеры доставили {} кг в баки пада; бак завода {} кг; бак корабля {} кг; BUS_ONLY=1 "
        "SCREENSHOTS_MAX=2",
        shortest(g.peak_pad_fuel), shortest(plant_fuel), shortest(hopper_fuel));
    end.stream = ResultStream::StdOut;
    end.code = EXIT_OK;
    port.end(end);
}

}  // namespace

// The names follow the order of FuelPhase and are indexed without a range check, so a new phase
// needs its name at the same position.
std::string_view fuel_phase_name(FuelPhase p) {
    static constexpr std::array<std::string_view, 7> NAMES = {"WaitInfrastructure", "WaitTanker", "ShotPlant",
                                                              "WaitPlantShot",      "ShotPad",    "WaitPadShot",
                                                              "Verify"};
    return NAMES[static_cast<size_t>(p)];
}

// Each entry gets + if operational and - otherwise, as in "Reactor+ Warehouse-". An entry without
// a text kind shows as ?, and a missing list gives an empty text.
std::string own_buildings_summary(const Json& state) {
    std::string out;
    const Json* list = field(state, "own_buildings");
    if (!list || !list->is_array()) return out;
    for (const Json& e : *list) {
        const Json* kind = field(e, "kind");
        const Json* done = field(e, "operational");
        if (!out.empty()) out += ' ';
        out += (kind && kind->is_string()) ? kind->get_ref<const std::string&>() : std::string("?");
        out += (done && done->is_boolean() && done->get<bool>()) ? '+' : '-';
    }
    return out;
}

void fuel_step(FuelGate& g, GatePort& port, const WorldSnapshot& snap) {
    // While a file is awaited the state is not queried and neither the peak nor the flag is
    // updated.
    if (g.pending_shot) {
        if (port.file_exists(*g.pending_shot)) {
            g.pending_shot.reset();
            g.phase = g.phase == FuelPhase::WaitPlantShot ? FuelPhase::ShotPad : FuelPhase::Verify;
        }
        return;
    }
    const std::optional<Json> state = state_of(port);
    // Not a failure: the gate prints and asks again in the next frame.
    if (!state) {
        port.print_err("FUELTEST: Query::State пуст — гейт ждёт наблюдение шины");
        return;
    }
    const std::optional<uint64_t> read_tick = unsigned_of(field(*state, "tick"));
    const uint64_t tick = read_tick.value_or(0);
    // Empty as long as no pad is found; the status line then prints -1.0 and the peak stays as it
    // was.
    const std::optional<OwnBuilding> pad = find_own_building(*state, "LandingPad");
    // Without a tick the line comes in every frame: nothing tells one minute from the next.
    if (!read_tick || tick_mark_due(g.status_minutes, tick, STATUS_EVERY_TICKS))
        port.print_err(fmt::format("FUELTEST: тик {} стадия {} бак пада {:.1f} пик {:.1f} рейс {}", tick,
                                   fuel_phase_name(g.phase), pad ? pad->store : -1.0f, g.peak_pad_fuel, g.tanker_seen));
    // Keeps the highest value seen: if the pad reaches 30 kg and is drained to 0 by a refuelling,
    // the peak stays 30 and the delivery still counts. The status line above is printed first, so
    // it shows the peak of earlier frames.
    if (pad && pad->store > g.peak_pad_fuel) g.peak_pad_fuel = pad->store;
    if (tanker_in(snap)) g.tanker_seen = true;

    switch (g.phase) {
        case FuelPhase::WaitInfrastructure: wait_infrastructure(g, port, *state, tick); return;
        case FuelPhase::WaitTanker:
            // Needs both a loaded tanker and more than 1 kg at the pad, as fuel alone would not
            // show who brought it. Tested before the deadline, so a delivery in the last tick
            // still passes.
            if (g.tanker_seen && g.peak_pad_fuel > 1.0f) {
                g.phase = FuelPhase::ShotPlant;
            } else if (tick >= g.deadline) {
                fuel_gate_fail(port, fmt::format("за 150 с топливо не доехало до пада: рейс с грузом {}, в баках пада {:.1f} кг",
                                       g.tanker_seen, g.peak_pad_fuel));
            }
            return;
        case FuelPhase::ShotPlant:
            picture_phase(g, port, 0, g.plant_normal, "01_криозавод_танкер.png", FuelPhase::WaitPlantShot);
            return;
        case FuelPhase::ShotPad:
            picture_phase(g, port, 1, g.pad_normal, "02_пад_слив_топлива.png", FuelPhase::WaitPadShot);
            return;
        case FuelPhase::WaitPlantShot:
        // Nothing to do here: these phases are left through the pending_shot branch at the top.
        case FuelPhase::WaitPadShot: return;
        case FuelPhase::Verify: verify(g, port, *state); return;
    }
}

}  // namespace vesk::demo_gates
