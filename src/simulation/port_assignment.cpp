// Port assignment: every tick each working unit is given the port its errand needs afresh.

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "simulation/ports.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

// Hands out ports for one tick and derives from them the order and waiting places at each port.
// Last tick's ports are copied aside and cleared, then units in service take their old port back
// before the others get one from their job. The counts drive the rest: holders of a port are
// ranked, and a port whose count changed gets a new line with one point per holder. Ranking and
// lines rely on endpoint being either -1 or an index inside port_counts.
constexpr double SPACING_M = 2.16;
// Longer than SPACING_M, so the point just left (3.0 m away, 2.16 m needed) does not block the
// next one.
constexpr double STEP_M = 3.0;

}  // namespace

void Simulation::assign_ports() {
    std::vector<int32_t> old(units.size());
    for (size_t u = 0; u < units.size(); u++) {
        old[u] = units.endpoint[u];
        units.endpoint[u] = -1;
        units.approach_rank[u] = 0;
        units.queued[u] = 0;
        units.queue_slot[u] = 0;
    }
    // Cleared before both early returns, so a tick without ports or errands shows zero holders.
    std::fill(port_counts.begin(), port_counts.end(), uint16_t{0});
    if (ports.empty()) return;
    bool any = false;
    for (size_t u = 0; u < units.size() && !any; u++) {
        any = units.workshop_shift[u] >= 0 || units.gather_deposit[u] >= 0 || units.fuel_slot[u] >= 0 ||
              units.isru_from[u] != -1;
    }
    if (!any) return;

    // The port a carrier's errand needs, for the errands whose port follows from the job alone.
    const auto errand_port = [&](size_t u) -> std::optional<size_t> {
        const size_t s = side_index(units.faction[u]);
        const FactionState& f = factions[s];
        const PortRange& r = port_ranges.faction[s];
        const int32_t t = units.job_target[u];
        if (t < 0) return std::nullopt;
        const size_t ti = static_cast<size_t>(t);
        switch (units.job_kind[u]) {
            // Workshops own two consecutive ports each, counted from colony_end: target 3 gives
            // colony_end + 7 here and colony_end + 6 for kind 3. A target past the list falls
            // through to no port.
            case 2: if (ti < f.workshops.size()) return r.colony_end + 2 * ti + 1; break;
            case 3: if (ti < f.workshops.size()) return r.colony_end + 2 * ti; break;
            case 4: if (ti < f.factory_gates.size()) return r.extractor_end + 2 * ti + 1; break;
            case 6: {
                // The minimum of 1 lets target 0 through even when the side lists no colony
                // centres.
                if (ti >= std::max<size_t>(f.colony_centres.size(), 1)) break;
                size_t start = r.start;
                // Colonies have different port counts, so the start is the sum over the colonies
                // before this one, two sides each.
                for (size_t k = 0; k < ti; k++) {
                    start += 2 * simulation::colony_ports_per_side(k < f.colony_kinds.size() ? f.colony_kinds[k] : 0);
                }
                const size_t n =
                    simulation::colony_ports_per_side(ti < f.colony_kinds.size() ? f.colony_kinds[ti] : 0);
                std::optional<size_t> best;
                for (size_t p = start; p < start + n; p++) {
                    const uint16_t c = p < port_counts.size() ? port_counts[p] : 0;
                    // Takes the least used port of the colony's first side. The strict comparison
                    // keeps the lowest index on a tie: counts 2, 1, 1 pick the second port.
                    if (!best || c < (*best < port_counts.size() ? port_counts[*best] : 0)) best = p;
                }
                return best;
            }
            case 7: if (ti < f.fuel_plants.size()) return r.factory_end + 2 * ti; break;
            default: break;
        }
        return std::nullopt;
    };

    // Units in service go first, so their ports are already counted when the second pass looks for
    // the least used one.
    for (int pass = 0; pass < 2; pass++) {
        for (size_t u = 0; u < units.size(); u++) {
            if (!units.live(u) || units.exiting[u] != 0) continue;
            const bool first = units.service[u] != 0;
            if ((pass == 0) != first) continue;
            std::optional<size_t> port;
            if (units.service[u] != 0 && valid_port(old[u])) {
                port = static_cast<size_t>(old[u]);
            } else if (units.workshop_shift[u] >= 0 || units.fuel_slot[u] >= 0 || units.isru_from[u] != -1) {
                port = errand_port(u);
            }
            // The unit keeps endpoint -1 when no port follows from its job or the index lies past
            // the counts.
            if (!port || *port >= port_counts.size()) continue;
            units.endpoint[u] = static_cast<int32_t>(*port);
            port_counts[*port] = sat_add<uint16_t>(port_counts[*port], 1);
        }
    }

    // Approach order: served units first, then those within 6 m, then by distance in tenths.
    struct Entry {
        size_t port;
        bool idle;
        bool far;
        int64_t tenths;
        size_t u;
    };
    std::vector<Entry> order;
    for (size_t u = 0; u < units.size(); u++) {
        if (units.queued[u] != 0 || units.endpoint[u] < 0) continue;
        const size_t p = static_cast<size_t>(units.endpoint[u]);
        const double d = ground_distance_m(units.normal[u], simulation::port_entry_point(ports[p]));
        // The far flag uses the exact distance, the tenths a rounded one: 5.96 m and 6.04 m both
        // give 60, but only the second is far.
        order.push_back({p, units.service[u] == 0, d > 6.0, static_cast<int64_t>(std::floor(10.0 * d + 0.5)), u});
    }
    // False sorts before true, and the unit index comes last, so equal distances still give one
    // fixed order.
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.port, a.idle, a.far, a.tenths, a.u) < std::tie(b.port, b.idle, b.far, b.tenths, b.u);
    });
    for (size_t i = 0; i < order.size(); i++) {
        uint16_t rank = 0;
        // Sorting made holders of one port neighbours, so the rank is the previous holder's plus
        // one and restarts at 0 for a new port.
        if (i > 0 && order[i - 1].port == order[i].port) rank = units.approach_rank[order[i - 1].u] + 1;
        units.approach_rank[order[i].u] = rank;
    }

    // Waiting lines, rebuilt only where a port's count changed.
    for (size_t p = 0; p < ports.size() && p < port_counts.size(); p++) {
        const size_t c = port_counts[p];
        // A line that already has the right length is kept, so its points are not tested against
        // the ground again until the count changes.
        if (p < port_lane_points.size() && port_lane_points[p].size() == c) continue;
        if (p >= port_lane_points.size()) port_lane_points.resize(p + 1);
        const Port& pr = ports[p];
        std::vector<DVec3> line;
        const auto point = [&](double along, double side) {
            return simulation::port_point(pr, along, pr.lateral + side);
        };
        const auto clear = [&](const DVec3& q) {
            for (const DVec3& o : line) {
                if (ground_distance_m(o, q) < SPACING_M) return false;
            }
            return point_is_clear(q, pr.centre);
        };
        if (c > 0) {
            std::array<std::pair<double, double>, 6> firsts{{{pr.length + 5, 0}, {pr.length + 5, 3},
                                                             {pr.length + 5, -3}, {pr.length + 8, 0},
                                                             {pr.length + 8, 3}, {pr.length + 8, -3}}};
            // Used untested when none of the six candidates is clear, because the line needs a
            // point for every holder.
            std::pair<double, double> at{pr.length + 5, 0};
            for (const auto& f : firsts) {
                if (clear(point(f.first, f.second))) {
                    at = f;
                    break;
                }
            }
            line.push_back(point(at.first, at.second));
            // Headings: 0 outward, 1 right, 2 inward, 3 left.
            const std::array<std::pair<double, double>, 4> dirs{{{STEP_M, 0}, {0, STEP_M}, {-STEP_M, 0}, {0, -STEP_M}}};
            const int s = pr.side == 0 ? -1 : 1;
            int heading = 0;
            for (size_t k = 1; k < c; k++) {
                bool found = false;
                // Straight on is tried first, then the port's preferred turn, the opposite turn
                // and finally back. With side 0 and heading 0 that is 0, 3, 1, 2.
                for (int turn : {0, s, -s, 2}) {
                    // The remainder of a negative number is negative in C++, so 4 is added before
                    // the second remainder: -1 becomes 3.
                    const int h = ((heading + turn) % 4 + 4) % 4;
                    const std::pair<double, double> next{at.first + dirs[h].first, at.second + dirs[h].second};
                    const DVec3 q = point(next.first, next.second);
                    if (clear(q)) {
                        at = next;
                        heading = h;
                        line.push_back(q);
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    // With every direction blocked the point is laid untested, farther out for
                    // each k: k = 4 lands 20 m beyond the port's length, 3 m aside. This keeps the
                    // line's size equal to the count, which the skip test above compares.
                    at = {pr.length + 5 + STEP_M * static_cast<double>(k + 1), STEP_M * s};
                    heading = 0;
                    line.push_back(point(at.first, at.second));
                }
            }
        }
        port_lane_points[p] = std::move(line);
    }
}

}  // namespace vesk
