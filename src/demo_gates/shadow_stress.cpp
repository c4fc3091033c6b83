/*
 * Drives a shadow load test as a phase machine: order units, set the camera altitude, measure,
 * judge. One clock gathers frame time and is zeroed when a wait ends, so each wait is counted
 * afresh. Measured frames are folded into the gate record, and the verdict reads nothing but that
 * record. It then ends the run through the port or, for a soak, leaves the gate in an idle phase.
 */
#include "demo_gates/shadow_stress.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "core/log.h"
#include "demo_gates/gate_files.h"

namespace vesk::demo_gates {
namespace {

enum : uint8_t { ORDER = 0, ZOOM = 1, MEASURE = 2, VERDICT = 3, SOAKING = 4 };

constexpr float ORDER_AFTER_S = 3.0f;
constexpr float ZOOM_AFTER_S = 2.0f;
constexpr float PICTURE_EVERY_S = 2.5f;
constexpr double STRESS_ALTITUDE_M = 160.0;
constexpr uint32_t SHADOW_STRESS_PICTURES = 2;

// The counts are unsigned: more shadowed than in range gives 0 instead of wrapping to a huge
// number.
uint64_t missing(uint64_t in_range, uint64_t shadowed) { return in_range > shadowed ? in_range - shadowed : 0; }

void shadow_stress_verdict(ShadowStress& g, GatePort& port, bool soak) {
    port.print_err(fmt::format(
        "SHADOWSTRESS: юнитов в мире {} · пятен принято {} (отброшено {}) · в карте тессарин {} и коробок {} (отброшено {})",
        g.units_in_world, g.spots_accepted, g.spots_dropped, g.map_units, g.map_boxes, g.map_dropped));
    port.print_err(fmt::format(
        "SHADOWSTRESS полнота (худший кадр): тессарин в радиусе {} — с тенью {} · зданий в радиусе {} — с тенью {}",
        g.worst_units_in_radius, g.worst_units_shadowed, g.worst_buildings_in_radius, g.worst_buildings_shadowed));
    const bool ok = shadowstress_ok(g);
    const std::string line = fmt::format("SHADOWSTRESS_RESULT {}", ok ? "OK" : "FAIL");
    auto& lg = log::target("vesk::demo_gates");
    if (lg.should_log(log::Level::info)) lg.info("{}", line);
    // A soak prints the line itself, as it passes no end record to carry it. SOAKING has no case
    // in the step, so later frames do nothing there.
    if (soak) {
        port.print_err(line);
        g.phase = SOAKING;
        return;
    }
    GateEnd end;
    end.line = line;
    end.stream = ResultStream::StdErr;
    end.code = ok ? EXIT_OK : EXIT_FAIL;
    port.end(end);
}

}  // namespace

uint64_t shadowstress_batches(uint64_t count) {
    // Dividing first keeps a count near the type's maximum from overflowing. 2500 gives 2 + 1 = 3,
    // 2000 gives 2, and 0 is raised to 1.
    return std::max<uint64_t>(1, count / SHADOWSTRESS_BATCH + (count % SHADOWSTRESS_BATCH != 0 ? 1 : 0));
}

void keep_worst(uint64_t& kept_in, uint64_t& kept_shadowed, uint64_t in_range, uint64_t shadowed) {
    const uint64_t now = missing(in_range, shadowed);
    const uint64_t kept = missing(kept_in, kept_shadowed);
    // With (100, 90) kept, 10 are missing; (50, 35) misses 15 and replaces it, then (200, 185)
    // ties at 15 but has more in range and wins. Both numbers are stored together, so the pair
    // stays from one frame.
    if (now > kept || (now == kept && in_range > kept_in)) {
        kept_in = in_range;
        kept_shadowed = shadowed;
    }
}

void note_shadow_frame(ShadowStress& g, const ShadowFrame& f) {
    // The latest frame's value, while the counts below are peaks: one frame with a drop is enough
    // to fail the verdict.
    g.units_in_world = f.units;
    g.spots_accepted = std::max(g.spots_accepted, f.spots);
    g.spots_dropped = std::max(g.spots_dropped, f.spots_dropped);
    g.map_units = std::max(g.map_units, f.map_units);
    g.map_boxes = std::max(g.map_boxes, f.map_boxes);
    g.map_dropped = std::max(g.map_dropped, f.map_dropped);
    keep_worst(g.worst_units_in_radius, g.worst_units_shadowed, f.units_in_range, f.units_shadowed);
    keep_worst(g.worst_buildings_in_radius, g.worst_buildings_shadowed, f.buildings_in_range, f.buildings_shadowed);
}

bool shadowstress_ok(const ShadowStress& g) {
    // Equal pairs also hold at 0 and 0, so an accepted spot is required as well.
    return g.spots_dropped == 0 && g.map_dropped == 0 && g.spots_accepted > 0 &&
           g.worst_units_in_radius == g.worst_units_shadowed && g.worst_buildings_in_radius == g.worst_buildings_shadowed;
}

void shadow_stress_step(ShadowStress& g, GatePort& port, const ShadowFrame& frame, float dt, bool soak) {
    // The frame after a picture request goes to the lookup: its time is not added and its counts
    // are not noted.
    if (g.pending_picture) {
        (void)port.file_exists(*g.pending_picture);  // looked up once; the verdict does not wait for it
        g.pending_picture.reset();
        return;
    }
    g.clock += dt;
    switch (g.phase) {
        case ORDER: {
            if (g.clock < ORDER_AFTER_S) return;
            g.clock = 0.0f;
            const uint64_t batches = shadowstress_batches(g.count);
            for (uint64_t b = 0; b < batches; ++b)
                port.push(cmd::DebugSpawn{frame.focus, SHADOWSTRESS_BATCH, 0}, CommandOrigin::replay());
            port.run_bus();
            port.print_err(fmt::format("SHADOWSTRESS: заказано {} тессарин ({} партий по 1000) у фокуса камеры",
                                       batches * SHADOWSTRESS_BATCH, batches));
            g.phase = ZOOM;
            return;
        }
        case ZOOM:
            if (g.clock < ZOOM_AFTER_S) return;
            g.clock = 0.0f;
            port.push(cmd::CameraSetAltitude{STRESS_ALTITUDE_M}, CommandOrigin::replay());
            port.run_bus();
            g.phase = MEASURE;
            return;
        case MEASURE: {
            note_shadow_frame(g, frame);
            if (g.clock < PICTURE_EVERY_S) return;
            g.clock = 0.0f;
            (void)make_folder(g.dir);
            const std::string path = (std::filesystem::path(g.dir) / fmt::format("shadowstress_{}.png", g.pictures)).string();
            if (std::holds_alternative<reply::Screenshot>(port.query(query::Screenshot{path}))) g.pending_picture = path;
            // Counted even when the request is refused, so the phase still ends after two tries.
            ++g.pictures;
            if (g.pictures >= SHADOW_STRESS_PICTURES) g.phase = VERDICT;
            return;
        }
        case VERDICT: shadow_stress_verdict(g, port, soak); return;
        default: return;
    }
}

}  // namespace vesk::demo_gates
