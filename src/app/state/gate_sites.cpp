/*
 * Finds buildable ground for the gate worlds and writes a ready colony into a simulation.
 * find_gate_site walks outwards from a wanted point, drops candidates test by test and records its
 * choice in the context, so the order of searches affects later results. seed_full_colony does no
 * such checks: it places its fixed layout around the centre as given, and a pad site passed to it
 * moves only the pad, its plant and possibly the crew.
 */
#include "app/state/gate_sites.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/result.h"
#include "geo/sphere.h"
#include "scatter/rocks.h"
#include "simulation/simulation.h"
#include "simulation/site_rules.h"
#include "terrain/terrain.h"

namespace vesk {
namespace {

constexpr double MAX_SLOPE = 0.7002075382097097;  // tan 35°
constexpr double ANCHOR_REACH_M = 240.0;
// Free ground kept between the edges of two sites, on top of both radii.
constexpr double SITE_GAP_M = 16.0 + 2.0;

double ground_m(const DVec3& a, const DVec3& b, double radius) {
    return ground_angle(a, b) * radius;
}

// Steps along the tangent plane in planet radii and normalizes back onto the sphere, which is
// accurate while the offsets are small beside the radius.
DVec3 offset(const DVec3& base, const TangentBasis& t, double a_m, double b_m, double radius) {
    return glm::normalize(base + (a_m / radius) * t.east + (b_m / radius) * t.north);
}

// Whether the world's PlaceBuilding would accept a building of this kind at the site. The
// deposit an extractor needs is laid by the gate world itself; that rule is placement's last,
// so its refusal means every other rule passed.
bool placement_accepts(const Simulation& world, BuildingKind kind, const DVec3& site) {
    const auto refusal = simulation::site_refusal(world, kind, site);
    return !refusal || (kind == BuildingKind::Extractor && *refusal == simulation::REFUSE_NO_DEPOSIT);
}

}  // namespace

DVec3 find_gate_site(SiteContext& ctx, BuildingKind kind, const DVec3& origin, double offset_a_m, double offset_b_m,
                     std::optional<DVec3> anchor, bool steepest) {
    const double R = ctx.planet_radius_m;
    const double d = spec(kind).radius_m;
    const TangentBasis t = tangent_basis(origin);
    // With 24 candidates to a ring, 960 tries at 5 m reach 200 m from the start point, and 2400 at
    // 12 m reach 1200 m.
    const double spacing = anchor ? 5.0 : 12.0;
    const int tries = anchor ? 960 : 2400;
    std::optional<DVec3> best;
    SiteProbe best_probe;
    for (int i = 0; i < tries; ++i) {
        double r = 0.0, theta = 0.0;
        // Candidate 0 is the wanted point itself. Candidates 1 to 24 lie on the first ring, 25
        // starts the second, and the golden angle spreads them around it.
        if (i > 0) {
            theta = static_cast<double>(i - 1) * GOLDEN_ANGLE;
            r = static_cast<double>((i - 1) / 24 + 1) * spacing;
        }
        const DVec3 c = offset(origin, t, offset_a_m + r * std::cos(theta), offset_b_m + r * std::sin(theta), R);
        if (anchor && ground_m(c, *anchor, R) > ANCHOR_REACH_M) continue;
        bool clear = true;
        // Distances run from centre to centre: sites of radius 10 m and 12 m must be at least 40 m
        // apart.
        for (const ReservedSite& s : ctx.reserved)
            if (ground_m(c, s.direction, R) < s.radius_m + d + SITE_GAP_M) clear = false;
        if (!clear) continue;
        // The search reaches 15 m past the site's edge to catch rocks centred outside it that
        // still overlap. Rock radii are fractions of the planet radius, hence the factor R.
        for (const scatter::Rock& rock : scatter::rocks_in_radius(ctx.rock_seed, c, (d + 15.0) / R))
            if (ground_m(c, rock.centre, R) < rock.radius * R + d) clear = false;
        if (!clear) continue;
        const SiteProbe p = terrain::site_probe(c, d, *ctx.terrain);
        // Written as a negated "good" test so that a NaN relief or slope rejects the candidate
        // too.
        if (!(p.relief_m <= 1.5 * p.tolerance_m && p.max_slope <= MAX_SLOPE)) continue;
        if (ctx.world && !placement_accepts(*ctx.world, kind, c)) continue;
        // The strict comparison keeps the earlier, nearer candidate when reliefs are equal.
        if (!best || p.relief_m > best_probe.relief_m) {
            best = c;
            best_probe = p;
        }
        // The first fit is enough unless the steepest is wanted; then all tries are examined.
        if (!steepest) break;
    }
    if (!best) VESK_ASSERT(false, fmt::format("WORKSHOPTEST: не найдена допустимая площадка для {}", debug_name(kind)));
    // Must happen before the next search with this context, or two buildings could get the same
    // ground.
    ctx.reserved.push_back({*best, d});
    auto& lg = log::target("vesk");
    if (steepest)
        lg.info("GATESTAND: КРУТАЯ площадка {} перепад {:.2f}/{:.2f} м", debug_name(kind), best_probe.relief_m,
                best_probe.tolerance_m);
    else
        lg.info("WORKSHOPTEST: площадка {} выбрана с перепадом {:.2f}/{:.2f} м", debug_name(kind), best_probe.relief_m,
                best_probe.tolerance_m);
    return *best;
}

void seed_full_colony(Simulation& world, const DVec3& centre, uint8_t faction, bool crew_near_pad,
                      std::optional<DVec3> pad_site) {
    // Equal to the default radius in SiteContext, so sites found with that default and the layout
    // share one scale.
    constexpr double R = 3389500.0;
    const TangentBasis t = tangent_basis(centre);
    // The pad's own ground frame; read only with a pad site.
    const TangentBasis pad_frame = tangent_basis(pad_site.value_or(centre));
    for (const ColonyRow& row : FULL_COLONY_LAYOUT) {
        DVec3 at = offset(centre, t, row.first_m, row.second_m, R);
        if (pad_site && row.kind == BuildingKind::LandingPad) at = *pad_site;
        // 55 m west in the pad's own frame, because east at a distant pad differs from east at the
        // centre.
        if (pad_site && row.kind == BuildingKind::FuelPlant) at = offset(*pad_site, pad_frame, -55.0, 0.0, R);
        Building b = Building::create(row.kind, at, tangent_basis(at).east, BuildingState::operational());
        b.faction = faction;
        world.add_building(b);
    }
    // The default spot is 90 m west and 20 m south of the centre; near the pad it is 25 m east of
    // a given site, or a fixed spot beside the layout's pad.
    DVec3 crew = offset(centre, t, -90.0, -20.0, R);
    if (crew_near_pad) crew = pad_site ? offset(*pad_site, pad_frame, 25.0, 0.0, R) : offset(centre, t, -45.0, 20.0, R);
    world.debug_spawn(crew, COLONY_CREW, faction, "сев живого гейта");
    Resources& stock = world.factions[faction].resources;
    // Added to what the faction already holds, so seeding twice doubles the gift.
    stock.metal += COLONY_METAL;
    stock.regolith += COLONY_REGOLITH;
    stock.water += COLONY_WATER;
}

}  // namespace vesk
