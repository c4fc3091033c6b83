/*
 * Runs the watch as a loop of one picture at a time. port_watch_step either waits for the
 * requested picture to reach the disk or lets build_mode or port_mode look for a subject, aim the
 * camera and ask for the next one. The PortWatch record carries everything between frames: the
 * picture count, the pause since the last picture, the deadline for finding a subject and the door
 * tallies. Once enough pictures are written, verdict turns the tallies into the result line, and
 * the helpers end the run through the port.
 */
#include "demo_gates/port_watch.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "core/numeric.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/snapshot_probes.h"

namespace vesk::demo_gates {
namespace {

void port_watch_finish(GatePort& port, std::string line, int code) {
    GateEnd end;
    end.line = std::move(line);
    end.stream = ResultStream::StdErr;
    end.code = code;
    port.end(end);
}

// Changes ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The bus is run after both pushes so that the camera commands go ahead of the screenshot query
// the callers make next.
void move_camera(GatePort& port, const DVec3& focus, double altitude) {
    port.push(cmd::CameraFocus{focus}, CommandOrigin::replay());
    port.push(cmd::CameraSetAltitude{altitude}, CommandOrigin::replay());
    port.run_bus();
}

// Asks for the picture; false when the reply is not a screenshot reply (its acceptance is not looked at).
bool request(PortWatch& g, GatePort& port, const std::string& name) {
    const std::string path = (std::filesystem::path(g.dir) / name).string();
    const Reply r = port.query(query::Screenshot{path});
    if (!std::holds_alternative<reply::Screenshot>(r)) return false;
    // From here until the file exists, port_watch_step does nothing but wait. The count goes up
    // after the callers have built the file name from it, so the first picture is number 00.
    g.pending_shot = path;
    ++g.frames_taken;
    return true;
}

// Takes the lowest index among living units of faction 0 with a non-zero site flag. Nothing
// remembers the previous choice, so successive pictures may show different units.
std::optional<size_t> first_builder(const WorldSnapshot& s) {
    for (size_t i = 0; i < s.normal.size(); ++i)
        if (unit_alive(s, i) && s.faction[i] == 0 && column_byte(s.unit_site_flags, i) != 0) return i;
    return std::nullopt;
}

void build_mode(PortWatch& g, GatePort& port, const WorldSnapshot& s) {
    const std::optional<size_t> unit = first_builder(s);
    if (!unit) {
        // The deadline matters only in frames without a builder; a watch that keeps finding one
        // runs until its pictures are complete.
        if (s.tick > g.deadline) port_watch_finish(port, "PORTWATCH_RESULT NODATA: за всё время никто не строил", EXIT_NODATA_WAIT);
        return;
    }
    if (g.since_last < PORTWATCH_BUILD_GAP_S) return;
    g.since_last = 0.0f;
    const double altitude = portwatch_altitude(true, g.frames_taken);
    move_camera(port, s.normal[*unit], altitude);
    (void)make_folder(g.dir);
    // -1 marks a unit beyond the end of the speed column, which keeps it apart from a real 0 in
    // the printed line.
    const float gait = *unit < s.anim_speed.size() ? s.anim_speed[*unit] : -1.0f;
    port.print_err(fmt::format("PORTWATCH-СТРОЙКА кадр {:02}: робот #{} h={}м статус {} шаг {:.2f} (0 = лапы стоят)",
                               g.frames_taken, *unit, shortest(altitude), column_byte(s.ustatus, *unit), gait));
    if (!request(g, port, fmt::format("build_{:02}.png", g.frames_taken))) {
        port_watch_finish(port, "PORTWATCH_RESULT FAIL: шина не приняла кадр стройки", EXIT_FAIL);
        return;
    }
    ++g.open_gate_frames;
}

// The ground under the unit against the ground at the building's centre.
double height_over(const WorldSnapshot& s, size_t unit, const SnapshotBuilding& b) {
    const double under_unit = unit < s.ground_height.size() ? s.ground_height[unit] : 0.0;
    return s.terrain ? under_unit - s.terrain->height_at(b.normal) : 0.0;
}

struct PortUser {
    size_t unit = 0;
    double distance_m = 0.0;
};

// Picks the closest living unit of faction 0 that is either in a gate or has a port status. The
// reach grows with the building: a radius of 10 m accepts distances under 24 m. At equal distance
// the lower index stays.
std::optional<PortUser> nearest_port_user(const WorldSnapshot& s, const SnapshotBuilding& b) {
    const double reach = spec(b.kind).radius_m + PORTWATCH_REACH_M;
    std::optional<PortUser> best;
    for (size_t i = 0; i < s.normal.size(); ++i) {
        if (!unit_alive(s, i) || s.faction[i] != 0) continue;
        if (column_byte(s.port_busy, i) == 0 && !is_port_status(column_byte(s.ustatus, i))) continue;
        const double d = ground_distance_from(s.normal[i], b.normal);
        if (!(d < reach)) continue;
        if (!best || d < best->distance_m) best = PortUser{i, d};
    }
    return best;
}

void port_mode(PortWatch& g, GatePort& port, const WorldSnapshot& s) {
    const BuildingKind kind = static_cast<BuildingKind>(g.kind);
    const std::string_view name = debug_name(kind);
    // The first operational building of the kind in snapshot order is filmed, so one still under
    // construction leaves the watch waiting until the deadline.
    const auto it = std::find_if(s.buildings.begin(), s.buildings.end(), [&](const SnapshotBuilding& b) {
        return b.kind == kind && b.faction == 0 && b.state.is_operational();
    });
    if (it == s.buildings.end()) {
        if (s.tick > g.deadline)
            port_watch_finish(port, fmt::format("PORTWATCH_RESULT NODATA: здание вида {} так и не построено", name), EXIT_NODATA_WAIT);
        return;
    }
    const SnapshotBuilding& b = *it;
    const std::optional<PortUser> user = nearest_port_user(s, b);
    if (!user) {
        if (s.tick > g.deadline)
            port_watch_finish(port, fmt::format("PORTWATCH_RESULT NODATA: к {} за всё время не подъехала ни одна тессарина", name),
                   EXIT_NODATA_WAIT);
        return;
    }
    // Checked after the search, so time spent without a user counts towards the gap and a late
    // arrival can be filmed at once.
    if (g.since_last < PORTWATCH_PORT_GAP_S) return;
    g.since_last = 0.0f;
    const double altitude = portwatch_altitude(false, g.frames_taken);
    move_camera(port, b.normal, altitude);
    (void)make_folder(g.dir);

    const bool in_gate = column_byte(s.port_busy, user->unit) != 0;
    // One set bit in either lane mask is enough to count as open; closed means that both masks are
    // zero.
    const bool open = b.load_lanes != 0 || b.unload_lanes != 0;
    // A unit outside the gate changes neither tally. If all pictures show units outside, both stay
    // at zero and verdict reports NoData.
    if (in_gate) ++(open ? g.open_gate_frames : g.closed_gate_frames);
    const double height = height_over(s, user->unit, b);
    port.print_err(fmt::format("PORTWATCH кадр {:02}: {} h={}м робот #{} d={:.1f}м {} створки L{:#06b}/U{:#06b} статус {} "
                               "высота {:.2f}м",
                               g.frames_taken, name, shortest(altitude), user->unit, user->distance_m,
                               in_gate ? "ВНУТРИ" : "снаружи", static_cast<unsigned>(b.load_lanes),
                               static_cast<unsigned>(b.unload_lanes), column_byte(s.ustatus, user->unit), height));
    if (!request(g, port, lower(fmt::format("port_{}_{:02}.png", name, g.frames_taken))))
        port_watch_finish(port, "PORTWATCH_RESULT FAIL: шина не приняла кадр", EXIT_FAIL);
}

// Once the goal's last picture is on disk.
void verdict(const PortWatch& g, GatePort& port) {
    if (g.build) {
        port_watch_finish(port, fmt::format("PORTWATCH_RESULT OK: снято {} кадров стройки, папка {}", g.frames_taken, g.dir),
               EXIT_OK);
        return;
    }
    // One closed-door picture outweighs any number of open ones: 9 open and 1 closed is Fail, 9
    // and 0 is Ok, 0 and 0 is NoData. Only Fail changes the exit code here.
    const Verdict v = g.closed_gate_frames > 0 ? Verdict::Fail : g.open_gate_frames == 0 ? Verdict::NoData : Verdict::Ok;
    port_watch_finish(port,
           fmt::format("PORTWATCH_RESULT {}: {} кадров {} (робот в воротах при ОТКРЫТОЙ створке {}, при ЗАКРЫТОЙ {}), "
                       "кадры в {}",
                       verdict_word(v), debug_name(static_cast<BuildingKind>(g.kind)), g.frames_taken,
                       g.open_gate_frames, g.closed_gate_frames, g.dir),
           v == Verdict::Fail ? EXIT_FAIL : EXIT_OK);
}

}  // namespace

// For a port, pictures 0, 1 and 2 are taken from 40, 26 and 15 m, and picture 3 starts again at
// 40.
double portwatch_altitude(bool build, uint64_t frames_taken) {
    static constexpr std::array<double, 3> BUILD = {40.0, 18.0, 10.0};
    static constexpr std::array<double, 3> PORT = {40.0, 26.0, 15.0};
    return (build ? BUILD : PORT)[frames_taken % 3];
}

bool is_port_status(uint8_t status) {
    static constexpr std::array<uint8_t, 8> PORT_STATUSES = {10, 11, 12, 16, 17, 18, 19, 26};
    return std::find(PORT_STATUSES.begin(), PORT_STATUSES.end(), status) != PORT_STATUSES.end();
}

void port_watch_step(PortWatch& g, GatePort& port, const WorldSnapshot& snap, float dt) {
    if (!g.build && g.kind == PORTWATCH_NO_KIND) return;
    // This branch returns before since_last advances, so the gap between pictures does not include
    // the time the file took to appear.
    if (g.pending_shot) {
        if (port.file_exists(*g.pending_shot)) {
            g.pending_shot.reset();
            // The verdict waits for the last picture: ending in the frame that asked for it
            // would lose it.
            if (g.frames_taken >= g.frames) verdict(g, port);
        }
        return;
    }
    g.since_last += dt;
    // Zero means that the deadline is not set yet. The first step that gets here fixes it: at tick
    // 1200 it becomes 61200. The saturating sum keeps a huge tick from wrapping to a deadline
    // already past.
    if (g.deadline == 0) g.deadline = sat_add(snap.tick, PORTWATCH_WAIT_TICKS);
    if (g.build)
        build_mode(g, port, snap);
    else
        port_mode(g, port, snap);
}

}  // namespace vesk::demo_gates
