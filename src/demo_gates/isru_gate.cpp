/*
 * Watches a propellant chain run and decides when it has delivered. In a frame not held by a
 * pending picture, isru_step reads one state answer, raises the stored peaks and prints status
 * when due; then it returns for watch mode, takes a chain picture, reports success or lets the
 * deadline fail the gate. Peaks and the tanker flag stay in the gate between frames, so the stages
 * of the chain need not show at the same moment.
 */
#include "demo_gates/isru_gate.h"

#include <filesystem>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/camera_aim.h"
#include "demo_gates/fuel_gate.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/snapshot_probes.h"
#include "demo_gates/tick_marks.h"

namespace vesk::demo_gates {
namespace {

DVec3 isru_gate_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

void raise(float& peak, float v) {
    if (v > peak) peak = v;  // a NaN reading leaves the peak
}

// The fuller of the two feeds counts, so one arriving feedstock is enough to raise the peak: feeds
// of 0 and 3 give 3.
float feed_level(const PortProbe& p) { return p.feed_a > p.feed_b ? p.feed_a : p.feed_b; }

struct Chain {
    std::optional<PortProbe> sabatier, plant, pad, electrolyzer, compressor;
    static Chain read(const Json& state) {
        return {find_port_probe(state, "Sabatier"), find_port_probe(state, "FuelPlant"),
                find_port_probe(state, "LandingPad"), find_port_probe(state, "Electrolyzer"),
                find_port_probe(state, "Compressor")};
    }
};

void print_status(const IsruGate& g, GatePort& port, const Json& state, const Chain& c, uint64_t tick) {
    // A building absent from the state prints as -1.0, which keeps it apart from an empty one at
    // 0.0.
    const PortProbe none{{}, -1.0f, -1.0f, -1.0f};
    const PortProbe& sab = c.sabatier.value_or(none);
    const PortProbe& plant = c.plant.value_or(none);
    const PortProbe& el = c.electrolyzer.value_or(none);
    const float co2 = c.compressor ? c.compressor->store : -1.0f;
    port.print_err(fmt::format("ISRU-ЗВЕНЬЯ: Сабатье[CO2 {:.1f} H2 {:.1f} CH4 {:.1f}] завод[CH4 {:.1f} O2 {:.1f} бак {:.1f}]",
                               sab.feed_a, sab.feed_b, sab.store, plant.feed_a, plant.feed_b, plant.store));
    port.print_err(fmt::format(
        "ISRUTEST-УЗЛЫ: электролизёр вода {:.1f} H2 {:.1f} O2 {:.1f} | компрессор CO2 {:.1f} | энергобаланс {} | вода "
        "склада {}",
        el.feed_a, el.store, el.feed_b, co2, shortest(number_of(field(state, "power_balance")).value_or(0.0)),
        shortest(number_of(field(state, "water")).value_or(0.0))));
    port.print_err(fmt::format("ISRUTEST: тик {} сырьё Сабатье {:.1f} сырьё завода {:.1f} метанолокс {:.1f} пад {:.1f} рейс {}",
                               tick, g.sabatier_feed_peak, g.plant_feed_peak, g.plant_store_peak, g.pad_store_peak,
                               g.tanker_seen));
}

void soak_picture(GatePort& port, const Chain& c, uint64_t tick) {
    (void)make_folder(ISRU_SOAK_DIR);
    if (c.plant) {
        port.push(cmd::CameraFocus{isru_gate_dvec(c.plant->normal)}, CommandOrigin::replay());
        port.push(cmd::CameraSetAltitude{160.0}, CommandOrigin::replay());
        // Runs the bus between queuing the camera commands and asking for the picture, so the
        // request does not overtake the moves.
        port.run_bus();
    }
    const std::string path = (std::filesystem::path(ISRU_SOAK_DIR) / isru_soak_name(tick)).string();
    const Reply r = port.query(query::Screenshot{path});
    if (std::holds_alternative<reply::Screenshot>(r)) port.print_err(fmt::format("SOAK: кадр получаса, тик {}", tick));
}

// A picture in the first frame at or past each half hour. Half hours gone before the gate's
// first frame (tick 0, or a loaded game's) are not pictured.
void soak_step(IsruGate& g, GatePort& port, const Chain& c, uint64_t tick) {
    // Taken before tick_mark_due, which is handed the same field and may fill it; read afterwards,
    // the first frame could no longer be told apart.
    const bool first = !g.soak_half_hours;
    if (tick_mark_due(g.soak_half_hours, tick, ISRU_SOAK_EVERY_TICKS) && !first) soak_picture(port, c, tick);
}

std::string ok_line(const IsruGate& g) {
    return fmt::format(
        "ISRUTEST_RESULT OK: сырьё доехало до Сабатье {:.1f} и до криозавода {:.1f};                  сжижено {:.1f} кг, в "
        "баках пада {:.1f} кг; рейс баллона виден {};                  BUS_ONLY=1 SCREENSHOTS_MAX=2",
        g.sabatier_feed_peak, g.plant_feed_peak, g.plant_store_peak, g.pad_store_peak, g.tanker_seen);
}

void isru_gate_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::Isru, message)); }

// The next of the two chain pictures: the plant from 140 m, then the Sabatier reactor from 45 m.
// The camera is sent first and the picture asked once it shows that view (a camera that never
// does fails the gate); without the building the camera stays where it is and the picture is
// asked at once. `step` counts the camera moves sent.
void chain_picture(IsruGate& g, GatePort& port, const Chain& c) {
    const bool first = g.shots_taken == 0;
    const std::optional<PortProbe>& subject = first ? c.plant : c.sabatier;
    const char* name = first ? "isru_complex.png" : "isru_node.png";
    if (subject) {
        const CameraView view{isru_gate_dvec(subject->normal), first ? 140.0 : 45.0};
        // The number of pictures already asked for serves as the index of the camera move, 0 for
        // the plant and 1 for the reactor, so it stays the same while the wait goes on.
        switch (camera_moved_to(g, port, static_cast<uint32_t>(g.shots_taken), view)) {
            case CameraWait::Waiting: return;
            case CameraWait::TimedOut:
                return isru_gate_fail(port, fmt::format("{} ({})", camera_miss(port, view), name));
            case CameraWait::Shows: break;
        }
    }
    (void)make_folder(g.dir);
    const std::string path = (std::filesystem::path(g.dir) / name).string();
    if (!screenshot(port, path)) {
        isru_gate_fail(port, "Query::Screenshot не принял кадр цепочки");
        return;
    }
    // The picture is counted when the request is accepted, not when the file exists. pending_shot
    // then holds isru_step until the file appears, so success cannot be reported before the second
    // picture is on disk.
    g.pending_shot = path;
    ++g.shots_taken;
}

}  // namespace

IsruModes IsruModes::from_env() { return {gate_switch("VESK_ISRUWATCH"), gate_switch("VESK_ISRUSOAK")}; }

std::string isru_soak_name(uint64_t tick) { return fmt::format("soak_{:03}min.png", tick / 1800); }

void isru_step(IsruGate& g, GatePort& port, const WorldSnapshot& snap, IsruModes modes) {
    // A pending picture stops everything below, so peaks, status and the deadline check wait until
    // its file exists, and the frame that finds it does no more.
    if (g.pending_shot) {
        if (port.file_exists(*g.pending_shot)) g.pending_shot.reset();
        return;
    }
    const std::optional<Json> state = state_of(port);
    if (!state) return;
    const uint64_t tick = unsigned_of(field(*state, "tick")).value_or(0);
    // Zero stands for a deadline not set yet. A first tick of 1000 gives 46,000, and the
    // saturating sum cannot wrap round to an early deadline.
    if (g.deadline == 0) g.deadline = sat_add(tick, ISRU_CHAIN_WAIT_TICKS);

    const Chain c = Chain::read(*state);
    if (c.sabatier) raise(g.sabatier_feed_peak, feed_level(*c.sabatier));
    if (c.plant) {
        raise(g.plant_feed_peak, feed_level(*c.plant));
        raise(g.plant_store_peak, c.plant->store);
    }
    if (c.pad) raise(g.pad_store_peak, c.pad->store);
    if (tanker_in(snap)) g.tanker_seen = true;
    // Comes ahead of the watch return, as watch mode still needs its status lines.
    if (tick_mark_due(g.status_minutes, tick, STATUS_EVERY_TICKS)) print_status(g, port, *state, c, tick);

    if (modes.watch) return;
    if (modes.soak) soak_step(g, port, c, tick);

    // Built from peaks that only rise here, so fuel that is later drained still counts. A tanker
    // sighting with a peak of 6 in the plant's tank is enough even if the pad holds 0.
    const bool delivered = g.tanker_seen && (g.plant_store_peak > 5.0f || g.pad_store_peak > 1.0f);
    if (delivered && g.shots_taken >= 2) {
        if (g.ok_printed) return;
        if (!modes.soak) {
            GateEnd end;
            end.line = ok_line(g);
            end.stream = ResultStream::StdOut;
            end.code = EXIT_OK;
            port.end(end);
            return;
        }
        // The soak run goes on: the line once, no third picture.
        port.print_out(ok_line(g));
        g.ok_printed = true;
        return;
    }
    if (delivered) {
        chain_picture(g, port, c);
        return;
    }
    // Reached only while the chain has not delivered, so the wait for pictures is not bound by
    // this deadline. With a deadline of 46,000, tick 46,000 still passes and 46,001 fails.
    if (tick > g.deadline)
        isru_gate_fail(port, fmt::format("цепочка не поехала: сырьё Сабатье {:.1f}, сырьё завода {:.1f}, метанолокс {:.1f}",
                               g.sabatier_feed_peak, g.plant_feed_peak, g.plant_store_peak));
}

}  // namespace vesk::demo_gates
