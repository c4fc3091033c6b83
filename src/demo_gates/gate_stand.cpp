/*
 * Plays a scripted visit to the warehouse ramp as a state machine: each gate_stand_step call
 * handles the current g.step and, once its condition holds, picks the next through gate_stand_go
 * or watch_go, which restart the clock. After the shared steps 0 to 2, g.watch splits the path:
 * the stand goes through 3 and then 6 to 12, while the watch alternates between 4 and 5.
 * Everything kept between calls lives in the GateStand record, whose site and downhill direction
 * remember_gate_stand_site has to fill beforehand. Both paths finish through end_with.
 */
#include "demo_gates/gate_stand.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

constexpr double GATE_STAND_R = PLANET_RADIUS_M;
constexpr double PROBE_M = 18.0;
// Compared with a height difference across the 36 m between opposite probes, not with a slope per
// metre.
constexpr double LEVEL_GRADIENT = 1e-9;
constexpr double OBSERVER_SPAWN_M = 41.0;
constexpr double OBSERVER_TARGET_M = 15.0;

DVec3 gate_stand_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }
Vec3 gate_stand_arr(const DVec3& v) { return {v.x, v.y, v.z}; }

// Positions are unit vectors, so metres are divided by the radius before they are added. The
// result is brought back to length one; `dir` has to be a unit tangent at `p` for `m` to be a
// ground distance, and a negative `m` goes the opposite way.
DVec3 along(const DVec3& p, const DVec3& dir, double m) { return glm::normalize(p + (m / GATE_STAND_R) * dir); }

}  // namespace

Vec3 downhill_at(const Vec3& site, const std::function<double(const Vec3&)>& height_at) {
    const DVec3 w = gate_stand_dvec(site);
    const TangentBasis t = tangent_basis(w);
    const auto h = [&](const DVec3& dir, double m) { return height_at(gate_stand_arr(along(w, dir, m))); };
    // The differences are not divided by the probe distance, as only the direction is used. If the
    // ground is 2 m higher in the east than in the west and equal north and south, g is 2 * east
    // and the answer is west.
    const DVec3 g = (h(t.east, PROBE_M) - h(t.east, -PROBE_M)) * t.east + (h(t.north, PROBE_M) - h(t.north, -PROBE_M)) * t.north;
    const double len = glm::length(g);
    // Written as a negation so that a NaN height also ends in east instead of a NaN direction.
    if (!(len > LEVEL_GRADIENT)) return gate_stand_arr(t.east);
    return gate_stand_arr(-g / len);
}

// These observer points are provisional: gate_stand_spawn replaces them, and sets the model's
// point, when it finds a ramp at the site.
void remember_gate_stand_site(GateStand& g, const Vec3& site, const Vec3& east,
                              const std::function<double(const Vec3&)>& height_at) {
    const Vec3 d = downhill_at(site, height_at);
    g.site = site;
    g.east = east;
    g.downhill = d;
    g.p2 = gate_stand_arr(along(gate_stand_dvec(site), gate_stand_dvec(d), OBSERVER_SPAWN_M));
    g.p3 = gate_stand_arr(along(gate_stand_dvec(site), gate_stand_dvec(d), OBSERVER_TARGET_M));
}

}  // namespace vesk::demo_gates

namespace vesk::demo_gates {
namespace {

constexpr double SITE_MATCH_M = 2.0;
constexpr double FAR_AWAY_M = 1e9;

// Going to the step already running is meaningful: it restarts the clock, which is how the picture
// steps space their shots.
void gate_stand_go(GateStand& g, uint32_t step) {
    g.step = step;
    g.elapsed = 0.0f;
}

// The watch's waits count the world's time: frames come at their own pace while the world
// runs on its thread, and waits on the frames' clock put the pictures on other ticks each run.
void watch_go(GateStand& g, std::optional<uint64_t> tick, uint32_t step) {
    gate_stand_go(g, step);
    g.wait_from = tick;
}

// Seconds of the world's time since the current wait began; a wait begun without a world
// counts from the first tick seen.
double watch_waited_s(GateStand& g, std::optional<uint64_t> tick) {
    // Without a tick no time is known to have passed, so a timed wait can't end on this call.
    if (!tick) return 0.0;
    if (!g.wait_from) g.wait_from = tick;
    // The ticks are unsigned, so one behind the start gives zero instead of wrapping to a huge
    // wait.
    return *tick > *g.wait_from ? static_cast<double>(*tick - *g.wait_from) / WORLD_TICKS_PER_S : 0.0;
}

void push(GatePort& port, Command c) { port.push(std::move(c), CommandOrigin::replay()); }

std::string in_folder(const GateStand& g, const std::string& name) {
    return (std::filesystem::path(g.dir) / name).string();
}

void end_with(GatePort& port, std::string line, int code) {
    GateEnd e;
    e.line = std::move(line);
    e.code = code;
    port.end(e);
}

// Ids index the units vector, so the bound has to be tested before the fields are read.
bool alive_own(const StandView& v, uint64_t id) {
    return id < v.units.size() && v.units[id].faction == 0 && v.units[id].state != 3;
}

std::optional<Vec3> gate_stand_unit_pose(GatePort& port, uint32_t id) {
    const Reply r = port.query(query::UnitPose{id});
    if (const auto* p = std::get_if<reply::Pose>(&r)) return gate_stand_arr(p->normal);
    return std::nullopt;
}

// One problem frame decides the verdict: 239 good and 1 bad give FAIL with exit code 1. No counted
// frames give NODATA with exit code 0.
void watch_result(GateStand& g, GatePort& port) {
    const uint32_t frames = g.ok_frames + g.problem_frames;
    const char* status = g.problem_frames > 0 ? "FAIL" : (frames > 0 ? "OK" : "NODATA");
    end_with(port,
             fmt::format("GATEWATCH_RESULT {}: серий {}, кадров у ворот {} (створка открыта {}, ЗАКРЫТА {}), кадры в {}",
                         status, g.series, frames, g.ok_frames, g.problem_frames, g.dir),
             g.problem_frames > 0 ? EXIT_FAIL : EXIT_OK);
}

void find_carrier(GateStand& g, GatePort& port, const StandView& v) {
    // Four series are the whole watch, however busy the gates stay.
    if (g.series > 3) return watch_result(g, port);
    const auto tick = v.tick;
    std::optional<uint32_t> best;
    double best_m = 0.0;
    for (uint32_t id = 0; id < v.units.size(); ++id) {
        const StandUnit& u = v.units[id];
        if (u.faction != 0 || u.state != 1) continue;
        const double d = ground_distance_m(u.normal, g.site);
        // The unit has to be near the site but not on it. The negated form also skips a NaN
        // distance.
        if (!(d > 10.0 && d < 23.0)) continue;
        // The strict comparison leaves the lower id in place when two units are equally near.
        if (!best || d < best_m) {
            best = id;
            best_m = d;
        }
    }
    if (best) {
        g.carrier = best;
        g.frame = 0;
        push(port, cmd::CameraFocus{gate_stand_dvec(g.site)});
        push(port, cmd::CameraSetAltitude{40.0});
        port.run_bus();
        port.print_err(fmt::format("GATEWATCH: слежу за носильщиком #{} у ворот склада", *best));
        return watch_go(g, tick, 5);
    }
    // The wait is not restarted while the search fails, so the 40 s add up over calls. Each
    // finished series begins a new wait.
    if (watch_waited_s(g, tick) > 40.0) watch_result(g, port);
}

void watch_frame(GateStand& g, GatePort& port, const StandView& v) {
    const auto tick = v.tick;
    if (watch_waited_s(g, tick) < 0.35) return;
    const uint32_t carrier = g.carrier.value_or(0);
    // A carrier that died, went aboard or left the vector counts as 1e9 m away. That exceeds the
    // 27 m limit below, so the series ends on this same call, after one last picture.
    const double d = (g.carrier && alive_own(v, carrier)) ? ground_distance_m(v.units[carrier].normal, g.site) : FAR_AWAY_M;
    push(port, cmd::CameraFocus{gate_stand_dvec(g.site)});
    push(port, cmd::CameraSetAltitude{40.0});
    port.run_bus();
    // Without masks there is nothing to judge, so the frame is neither counted nor pictured. It
    // still advances g.frame below, which keeps the series bounded.
    if (v.gates) {
        port.print_err(gate_watch_frame_line(g.series, g.frame, *v.gates, carrier, d));
        if (gate_watch_problem(*v.gates))
            ++g.problem_frames;
        else
            ++g.ok_frames;
        (void)screenshot(port, in_folder(g, fmt::format("watch_{}_{:02}.png", g.series, g.frame)));
    }
    ++g.frame;
    // The number was raised just above, so a full series has frames 0 to 59 and takes at least 60
    // * 0.35 = 21 s of world time. The 27 m limit is wider than the 23 m used for picking, so a
    // unit chosen near the edge isn't dropped at its next small step.
    if (g.frame > 59 || d > 27.0) {
        port.print_err(fmt::format("GATEWATCH: серия #{} завершена ({} кадров)", g.series, g.frame));
        ++g.series;
        g.carrier.reset();
        return watch_go(g, tick, 4);
    }
    watch_go(g, tick, 5);
}

void gate_stand_spawn(GateStand& g, GatePort& port, const StandView& v) {
    if (!v.terrain) return;
    // With no matching ramp the points remembered earlier stay in use.
    if (const auto ramp = pick_ramp_surface(v.ramps, g.site, g.downhill)) set_ramp_points(g, *ramp);
    // Counted before the spawns because send_units finds the new units by it: with 12 units
    // before, the model is expected at id 12 and the observer at 13. The order of the two spawn
    // commands matters for the same reason.
    g.units_before = v.units.size();
    push(port, cmd::DebugSpawn{gate_stand_dvec(g.p1), 1, 0});
    push(port, cmd::DebugSpawn{gate_stand_dvec(g.p2), 1, 0});
    push(port, cmd::CameraFocus{gate_stand_dvec(g.site)});
    port.run_bus();
    port.print_err(fmt::format("GATESTAND 3: спавн модели+наблюдателя (было {} юнитов) через BUS", g.units_before));
    gate_stand_go(g, 7);
}

void send_units(GateStand& g, GatePort& port, const StandView& v) {
    const uint64_t model = g.units_before;
    // Both units have to be there before either is ordered; until then the step is tried again on
    // each call.
    if (alive_own(v, model) && alive_own(v, model + 1)) {
        g.model = static_cast<uint32_t>(model);
        g.observer = static_cast<uint32_t>(model + 1);
        // Move names no unit, so each one has to follow the Select of the unit it is meant for.
        push(port, cmd::Select{{*g.model}, false});
        push(port, cmd::Move{gate_stand_dvec(g.p1)});
        push(port, cmd::Select{{*g.observer}, false});
        push(port, cmd::Move{gate_stand_dvec(g.p3)});
        port.run_bus();
        port.print_err(fmt::format("GATESTAND 4: модель #{} → на рампу, наблюдатель #{} → ниже к воротам", *g.model,
                                   *g.observer));
        return gate_stand_go(g, 8);
    }
    // After 14 s without both units the run skips the ramp and first-person steps and goes
    // straight to the final line.
    if (g.elapsed > 14.0f) {
        port.print_err(fmt::format("GATESTAND диаг: total={}, base_count={}, модель/наблюдатель не появились — финал по кадрам сверху",
                                   v.units.size(), g.units_before));
        gate_stand_go(g, 12);
    }
}

// Reached only by way of send_units, which sets both ids. An unanswered pose query skips the
// measurement but not the change to first person.
void measure(GateStand& g, GatePort& port, const StandView& v) {
    if (!g.model || !v.terrain) return;
    if (const auto at = gate_stand_unit_pose(port, *g.model)) {
        const double ground = v.ground_at ? v.ground_at(*at) : 0.0;
        std::optional<double> deck = v.deck_at ? v.deck_at(*at) : std::nullopt;
        // Rounded to centimetres before printing, so the deck-to-ground difference is taken from
        // the rounded value: a deck of 3.456 m over ground at 3.0 m prints 3.46 and 0.46.
        if (deck) deck = std::round(*deck * 100.0) / 100.0;
        port.print_err(fmt::format(
            "GATESTAND замер: модель в {:.1f} м от цели рампы, грунт {:.2f} м, настил {} м (настил−грунт={:.2f} м)",
            ground_distance_m(*at, g.p1), ground, deck ? fmt::format("Some({})", shortest(*deck)) : std::string("None"),
            deck ? *deck - ground : 0.0));
    }
    // The toggle names no unit, so the observer is selected first.
    if (g.observer) push(port, cmd::Select{{*g.observer}, false});
    push(port, cmd::UiPress{UiButton::FirstPersonToggle});
    port.run_bus();
    port.print_err("GATESTAND 6: вход в FP наблюдателем через BUS");
    gate_stand_go(g, 10);
}

}  // namespace

std::optional<RampSurface> pick_ramp_surface(const std::vector<RampSurface>& ramps, const Vec3& site, const Vec3& downhill) {
    std::optional<RampSurface> kept;
    double kept_score = 0.0;
    for (const RampSurface& r : ramps) {
        // The negated test also drops a surface whose distance is NaN.
        if (!(ground_distance_m(r.building_normal, site) <= SITE_MATCH_M)) continue;
        // The sign of ramp_z tells on which side of the building the ramp lies, so `out` points
        // from the building toward it. With ramp_z = -6 and forward east, `out` is west; a slope
        // falling west then scores 1 and one falling east scores -1. There is no minimum score, so
        // a lone uphill ramp is still chosen.
        const double sign = std::isnan(r.ramp_z) ? std::nan("") : (r.ramp_z < 0.0 ? -1.0 : 1.0);
        const DVec3 out = sign * gate_stand_dvec(r.forward);
        const double score = glm::dot(out, gate_stand_dvec(downhill));
        // Equal or NaN scores go to the later surface.
        if (!kept || !(score < kept_score)) {
            kept = r;
            kept_score = score;
        }
    }
    return kept;
}

void set_ramp_points(GateStand& g, const RampSurface& r) {
    const double s = r.scale_h;
    const DVec3 n = gate_stand_dvec(r.building_normal);
    // The ramp's local offsets are scaled, turned into radii and laid along the building's forward
    // and right axes.
    const DVec3 foot = glm::normalize(n + (r.ramp_z * s / GATE_STAND_R) * gate_stand_dvec(r.forward) + (r.ramp_x * s / GATE_STAND_R) * gate_stand_dvec(r.right));
    const double sign = std::isnan(r.ramp_z) ? std::nan("") : (r.ramp_z < 0.0 ? -1.0 : 1.0);
    const DVec3 out = sign * gate_stand_dvec(r.forward);
    // A zero or NaN direction makes this infinite or NaN, and the check below then falls back to
    // east at the site.
    const double inv = 1.0 / glm::length(out);
    const DVec3 u = (std::isfinite(inv) && inv > 0.0) ? out * inv : tangent_basis(gate_stand_dvec(g.site)).east;
    // At scale 1 the length is 8 m, which puts p1, p2 and p3 at 2.4, 42 and 16 m from `foot`. The
    // observer therefore starts far out and walks in toward the ramp.
    const double len = 8.0 * s;
    g.p1 = gate_stand_arr(along(foot, u, 0.3 * len));
    g.p2 = gate_stand_arr(along(foot, u, 34.0 + len));
    g.p3 = gate_stand_arr(along(foot, u, len + 8.0));
}

bool gate_watch_problem(const GateMasks& m) {
    // Open 0b0110 with occupied 0b0010 leaves 0b0100, a gate open for nobody. The cast cuts the
    // inverted mask back to eight bits after integer promotion.
    return m.closed_under != 0 || (m.open & static_cast<uint8_t>(~m.occupied)) != 0;
}

std::string gate_watch_frame_line(uint32_t series, uint32_t frame, const GateMasks& m, uint32_t carrier, double d_m) {
    const uint8_t in_vain = m.open & static_cast<uint8_t>(~m.occupied);
    // The width of ten includes the "0b", so each mask prints all its eight gates, zeros included.
    if (gate_watch_problem(m))
        return fmt::format("GATEWATCH кадр {}_{:02}: ПРОБЛЕМА — закрыто под роботом {:#010b}, открыто впустую {:#010b} "
                           "(ворота {:#010b}, занято {:#010b})",
                           series, frame, m.closed_under, in_vain, m.open, m.occupied);
    return fmt::format("GATEWATCH кадр {}_{:02}: ворота {:#010b} — все с роботами, лишних открытых нет (следим за #{}, d={:.1f} м)",
                       series, frame, m.open, carrier, d_m);
}

void gate_stand_step(GateStand& g, GatePort& port, const StandView& v) {
    if (!g.enabled) return;
    switch (g.step) {
        case 0: {
            if (g.elapsed <= 0.5f) return;
            // The line names the folder once, then the system's own words for the cause.
            std::error_code ec;
            // The error_code form turns a failed folder into a result line instead of an
            // exception.
            std::filesystem::create_directories(g.dir, ec);
            if (ec)
                return end_with(port, fmt::format("GATESTAND_RESULT FAIL: папка кадров {}: {}", g.dir, ec.message()),
                                EXIT_FAIL);
            push(port, cmd::UiPress{UiButton::MenuPlay});
            port.print_err("GATESTAND 1: «Играть» через BUS");
            return gate_stand_go(g, 1);
        }
        case 1: {
            const Reply r = port.query(query::BuildingNear{gate_stand_dvec(g.site), 6.0});
            // Null when the reply holds another type, so `b` has to be tested before its fields.
            const auto* b = std::get_if<reply::Building>(&r);
            if (port.screen().playing && b && b->present && b->operational) {
                push(port, cmd::CameraFocus{gate_stand_dvec(g.site)});
                push(port, cmd::CameraSetAltitude{60.0});
                push(port, cmd::AiCameraLook{0, gate_stand_dvec(g.site), 120.0});
                port.print_err("GATESTAND 2: склад готов (BuildingNear), камера наведена через BUS");
                // Sets both clocks, because step 2 reads the world's ticks for the watch and
                // g.elapsed for the stand.
                return watch_go(g, v.tick, 2);
            }
            if (g.elapsed > 160.0f) end_with(port, "GATESTAND_RESULT FAIL: склад не достроился за 160 с", EXIT_FAIL);
            return;
        }
        case 2: {
            // The stand's pictures from above keep the frames' clock; the watch's start is the world's.
            const auto tick = g.watch ? v.tick : std::nullopt;
            if ((g.watch ? watch_waited_s(g, tick) : g.elapsed) < 30.0) return;
            g.k = 0;
            return g.watch ? watch_go(g, tick, 4) : gate_stand_go(g, 3);
        }
        case 3: {
            if (g.elapsed < 3.5f) return;
            push(port, cmd::CameraFocus{gate_stand_dvec(g.site)});
            push(port, cmd::CameraSetAltitude{44.0});
            port.run_bus();
            const std::string path = in_folder(g, fmt::format("top_{:02}.png", g.k));
            (void)screenshot(port, path);
            port.print_err(fmt::format("GATESTAND top {}: кадр захода сверху → {}", g.k, path));
            ++g.k;
            // Gives top_00 to top_07, each at least 3.5 s after the step before it.
            return gate_stand_go(g, g.k >= 8 ? 6 : 3);
        }
        case 4: return find_carrier(g, port, v);
        case 5: return watch_frame(g, port, v);
        case 6: return gate_stand_spawn(g, port, v);
        case 7: return send_units(g, port, v);
        case 8: {
            const auto at = g.observer ? gate_stand_unit_pose(port, *g.observer) : std::nullopt;
            // Without a pose only the 30 s limit can move this step on.
            if ((at && ground_distance_m(*at, g.p3) <= 3.5) || g.elapsed > 30.0f) {
                port.print_err("GATESTAND 5: наблюдатель у склада (или таймаут) → FP");
                gate_stand_go(g, 9);
            }
            return;
        }
        case 9: return measure(g, port, v);
        case 10:
            // Both are needed: the view has to be in first person and 1.5 s must have passed since
            // the toggle. Past 6 s the run gives up on these pictures.
            if (g.elapsed >= 1.5f && v.first_person) {
                push(port, cmd::AvatarCtl{g.observer.value_or(0), 0, 0, 0.0f, 0.1f});
                g.k = 0;
                return gate_stand_go(g, 11);
            }
            if (g.elapsed > 6.0f) {
                port.print_err("GATESTAND: FP не включился — финал по кадрам сверху");
                gate_stand_go(g, 12);
            }
            return;
        case 11: {
            if (g.elapsed < 2.0f) return;
            const std::string path = in_folder(g, fmt::format("fp_{:02}.png", g.k));
            (void)screenshot(port, path);
            port.print_err(fmt::format("GATESTAND fp {}: FP-кадр фасада склада → {}", g.k, path));
            ++g.k;
            // After fp_00 to fp_05 the same toggle that measure pressed is pressed again.
            if (g.k < 6) return gate_stand_go(g, 11);
            push(port, cmd::UiPress{UiButton::FirstPersonToggle});
            port.run_bus();
            return gate_stand_go(g, 12);
        }
        // The fallbacks from steps 7 and 10 also arrive here, with the pictures from above already
        // taken.
        case 12: return end_with(port, fmt::format("GATESTAND_RESULT OK: кадры в {}", g.dir), EXIT_OK);
        default: return;
    }
}

}  // namespace vesk::demo_gates
