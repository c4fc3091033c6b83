/*
 * Sets up test colonies chosen by environment flags, in two ways. `seed_gate_colonies` writes full
 * colonies straight into a simulation. `order_gate_world` reads the flags, has `gate_world_orders`
 * find the sites and build a command list, and pushes that list onto the bus in order. The sites
 * it chose are kept in the state as the gate memory, from which the ramp stand takes its
 * warehouse.
 */
#include "app/world_start/gate_worlds.h"

#include <utility>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/remote/net_frame.h"
#include "core/env.h"
#include "core/log.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/gate_stand.h"
#include "simulation/simulation.h"
#include "world/building_frame.h"

namespace vesk::app {
namespace {

constexpr double R = 3389500.0;

// Turns metres into radians by dividing by the radius, steps along the tangent plane and
// normalizes back onto the sphere. 450 m becomes about 0.000133, small enough for the flat step to
// hold.
DVec3 moved(const DVec3& p, double east_m, double north_m) {
    const TangentBasis t = tangent_basis(p);
    return glm::normalize(p + (east_m / R) * t.east + (north_m / R) * t.north);
}

// The warehouse site and the slope below it, for the ramp stand.
void remember_gate_stand(AppState& s, const GateWorldMemory& memory) {
    for (const auto& [kind, site] : memory.tour) {
        if (kind != BuildingKind::Warehouse) continue;
        // Without a stored gate direction the site's own east is used.
        const DVec3 east = memory.gate_east.value_or(tangent_basis(site).east);
        const Terrain* terrain = s.terrain.get();
        demo_gates::remember_gate_stand_site(s.gates->gate_stand, {site.x, site.y, site.z}, {east.x, east.y, east.z},
                                             [terrain](const demo_gates::Vec3& p) {
                                                 return terrain->height_at(DVec3(p[0], p[1], p[2]));
                                             });
        log::target("vesk").info("GATESTAND: склад запомнен, склон вниз найден по антиградиенту рельефа");
        return;
    }
}

}  // namespace

// Returns nothing when no gate colony is wanted. The full layout needs a fresh world, while
// VESK_CEXDEMO, VESK_WORKSHOPTEST and VESK_GATESTAND also work in one that is not: with only
// VESK_FUELTEST set and `fresh` false, nothing is ordered.
std::optional<GateWorldFlags> gate_world_flags(bool fresh) {
    GateWorldFlags f;
    const bool wants_full = env::flag("VESK_FACTORYUI") || env::flag("VESK_ISRUTEST") || env::flag("VESK_PORTWATCH") ||
                            env::flag("VESK_FUELTEST") || env::flag("VESK_BUILDPADTEST") || env::flag("VESK_SAVETEST");
    f.full = fresh && wants_full;
    if (!f.full && !env::flag("VESK_CEXDEMO") && !env::flag("VESK_WORKSHOPTEST") && !env::flag("VESK_GATESTAND"))
        return std::nullopt;
    // These flags are also in `wants_full`, so `propellant` implies `full`; `gate_world_orders`
    // relies on that when it reads `*q`. A new propellant flag must go into both lists.
    f.propellant = fresh && (env::flag("VESK_ISRUTEST") || env::flag("VESK_PORTWATCH"));
    f.pad_less = fresh && env::flag("VESK_BUILDPADTEST");
    f.steep = env::flag("VESK_GATESTAND");
    f.save_test = fresh && env::flag("VESK_SAVETEST");
    return f;
}

// Finds the sites first and then builds the commands. The order of searches matters: most start
// from the base `s0`, the fuel plant from the pad site `p`, and the propellant buildings from the
// fuel plant site `q`.
GateWorldOrders gate_world_orders(SiteContext& ctx, const DVec3& focus, const GateWorldFlags& f) {
    using K = BuildingKind;
    const double d = f.full ? 35.0 : 72.0;
    const DVec3 s0 = find_gate_site(ctx, K::MainBase, focus, 0.0, 0.0, std::nullopt, false);
    const DVec3 w = find_gate_site(ctx, K::Warehouse, s0, -d, 0.0, s0, f.steep);
    const DVec3 fab = find_gate_site(ctx, K::Fabricator, s0, 0.0, d, s0, false);
    const DVec3 t = find_gate_site(ctx, K::TessFactory, s0, d, 0.0, s0, false);
    const DVec3 r = f.full ? find_gate_site(ctx, K::Reactor, s0, -22.0, -32.0, s0, false)
                           : find_gate_site(ctx, K::Reactor, s0, 0.0, -54.0, s0, false);
    const DVec3 e = find_gate_site(ctx, K::Extractor, s0, 0.0, f.full ? 72.0 : 138.0, s0, false);
    // Set only in the full layout, so each use below is guarded by `full` or by a flag that
    // implies it. `p` is found even when the pad is left out, because `q` and the camera still
    // start from it.
    std::optional<DVec3> r2, p, q;
    if (f.full) {
        r2 = find_gate_site(ctx, K::Reactor, s0, 22.0, -32.0, s0, false);
        p = find_gate_site(ctx, K::LandingPad, s0, -45.0, 45.0, s0, false);
        q = find_gate_site(ctx, K::FuelPlant, *p, -55.0, 0.0, s0, false);
    }
    // One east, taken at the focus, serves the whole colony, so the factory frame computed here
    // matches the building placed with it below.
    const DVec3 east = tangent_basis(focus).east;
    const GateRally factory = building_frame(Building::create(K::TessFactory, t, east, BuildingState::operational()));

    GateWorldOrders out;
    auto& cmds = out.commands;
    const float metal = f.full ? 5000.0f : 1000.0f;
    // `steep` raises the regolith only outside the full layout: 5000 when full, 9000 when steep,
    // else 1000.
    const float regolith = f.full ? 5000.0f : (f.steep ? 9000.0f : 1000.0f);
    const float water = f.propellant ? 8000.0f : (f.full ? 500.0f : 0.0f);
    cmds.push_back(cmd::GrantResources{0, metal, regolith, water});
    cmds.push_back(cmd::DebugSpawn{s0, f.full ? 39u : (f.steep ? 30u : 11u), 0});
    // The ice deposit is no building: its site is kept clear like one, but placement's rules
    // do not apply to it.
    const Simulation* world = std::exchange(ctx.world, nullptr);
    const DVec3 ice = find_gate_site(ctx, K::Warehouse, s0, -70.0, -120.0, s0, false);
    // Put back before the propellant sites are searched, as those are real buildings.
    ctx.world = world;
    cmds.push_back(cmd::SetDeposits{{Deposit{e, 22.0, DepositKind::Regolith, 2000.0f, 2000.0f, {9201, 9202}},
                                     Deposit{ice, 20.0, DepositKind::Ice, 60000.0f, 60000.0f, {9203, 9204}}}});
    std::vector<std::pair<K, DVec3>> list = {{K::MainBase, s0}, {K::Warehouse, w}, {K::Fabricator, fab},
                                             {K::TessFactory, t}, {K::Reactor, r}, {K::Extractor, e}};
    if (f.full) list.emplace_back(K::Reactor, *r2);
    // These five come on top of the full layout, giving 14 buildings instead of 9.
    if (f.propellant) {
        list.emplace_back(K::Compressor, find_gate_site(ctx, K::Compressor, *q, 45.0, 40.0, s0, false));
        list.emplace_back(K::Electrolyzer, find_gate_site(ctx, K::Electrolyzer, *q, 45.0, -40.0, s0, false));
        list.emplace_back(K::Sabatier, find_gate_site(ctx, K::Sabatier, *q, 0.0, 60.0, s0, false));
        list.emplace_back(K::Reactor, find_gate_site(ctx, K::Reactor, *q, 60.0, -40.0, s0, false));
        list.emplace_back(K::Reactor, find_gate_site(ctx, K::Reactor, *q, -60.0, -40.0, s0, false));
    }
    // The full list is six shared buildings, a second reactor, the pad and the fuel plant: 9, or 8
    // when `pad_less` is set.
    if (f.full && !f.pad_less) list.emplace_back(K::LandingPad, *p);
    if (f.full) list.emplace_back(K::FuelPlant, *q);
    for (const auto& [kind, site] : list) cmds.push_back(cmd::PlaceBuilding{0, kind, site, east});
    cmds.push_back(cmd::SetBuildingCarriers{0, 2, 8});
    // The four queued units get the gate and rally point worked out from the factory's frame.
    for (int i = 0; i < 4; ++i) cmds.push_back(cmd::QueueTessarin{0, factory.gate, factory.rally});
    const DVec3 look = f.full ? *p : fab;
    const double altitude = f.full ? 300.0 : 155.0;
    cmds.push_back(cmd::CameraFocus{look});
    cmds.push_back(cmd::CameraSetAltitude{altitude});
    cmds.push_back(cmd::AiCameraLook{0, look, altitude});

    out.memory.workshop_site = fab;
    out.memory.gate_east = east;
    // Only the six sites both layouts have; `remember_gate_stand` looks up the warehouse here.
    out.memory.tour = {{K::MainBase, s0}, {K::Warehouse, w}, {K::Extractor, e},
                       {K::TessFactory, t}, {K::Reactor, r}, {K::Fabricator, fab}};
    if (f.save_test)
        out.log_line = "FULL_COLONY_GATE: 9 зданий, 40 тессарин, вода и камера 300 м заказаны только через BUS; BUS_ONLY=1";
    else if (f.pad_less)
        out.log_line = "BUILDPAD_GATE: 8 зданий без LandingPad, 40 тессарин, FuelPlant, вода и камера 300 м заказаны "
                       "только через BUS; BUS_ONLY=1";
    else
        out.log_line = "CEXDEMO: тестовая колония и камера заказаны только через BUS; BUS_ONLY=1";
    return out;
}

// Takes at most one branch: two colonies in a match, the model's colony, or the pilot's colony. It
// writes to `world` directly, without the bus.
void seed_gate_colonies(AppState& s, Simulation& world, const DVec3& start, const DVec3& configured) {
    auto& lg = log::target("vesk");
    const bool match = network_match(s);
    if (match && env::flag("VESK_HOPNETTEST")) {
        // The two colonies stand 900 m apart, each 450 m from the start along the east axis.
        seed_full_colony(world, moved(start, -450.0, 0.0), 0, false, std::nullopt);
        seed_full_colony(world, moved(start, 450.0, 0.0), 1, false, std::nullopt);
        lg.info("HOPNETTEST: до тика 0 засеяны две полные колонии (9 зданий, 40 тессарин, +200 энергии каждая)");
        return;
    }
    // The single-colony variants below stay out of a match.
    if (match) return;
    if (s.game_mode == GameMode::LlmVsAi && env::flag("VESK_LLMHOPTEST")) {
        seed_full_colony(world, start, 0, true, std::nullopt);
        lg.info("LLMHOPTEST: до тика 0 засеяна полная колония модели (9 зданий, 40 тессарин, +200 энергии; экипаж у пада)");
        return;
    }
    const auto hop_fp = env::get("VESK_HOPFP");
    if (!hop_fp) return;
    const demo_gates::HopFpVariant variant = demo_gates::hop_fp_variant(*hop_fp);
    if (variant == demo_gates::HopFpVariant::RockGround) {
        const TangentBasis t = tangent_basis(configured);
        const DVec3 centre =
            glm::normalize(configured + -0.000142487951952953 * t.east + 3.81795316569583e-5 * t.north);
        seed_full_colony(world, centre, 0, false, configured);
    } else {
        seed_full_colony(world, start, 0, false, std::nullopt);
    }
    if (variant == demo_gates::HopFpVariant::F4) {
        // Only the first hopper of faction 0 gets the reduced fuel.
        for (Hopper& h : world.hoppers)
            if (h.faction == 0) {
                h.fuel_kg = 912.0f;
                break;
            }
    }
    lg.info("HOPFP: до тика 0 засеяна полная колония пилота (9 зданий, 40 тессарин, +200 энергии{})",
            variant == demo_gates::HopFpVariant::F4 ? ", бак 12% для гейта Ф4" : "");
}

void order_gate_world(AppState& s, bool fresh) {
    // A match writes both peers' worlds alike; half-applied gate orders would split them.
    if (network_match(s)) return;
    const auto flags = gate_world_flags(fresh);
    if (!flags) return;
    VESK_ASSERT(s.terrain != nullptr, "рельеф загружен");
    // The simulation may not exist yet; the context then carries a null world.
    SiteContext ctx{R, s.terrain.get(), {}, s.world_seed, s.sim ? &*s.sim : nullptr};
    GateWorldOrders orders = gate_world_orders(ctx, s.camera.focus, *flags);
    // Pushed in list order, so the resources and the spawn go ahead of the buildings, and the
    // factory ahead of its queue.
    for (Command& c : orders.commands) s.bus.push(std::move(c), CommandOrigin::replay());
    // Must come before the next line, which moves the memory away.
    if (s.gates->gate_stand.enabled) remember_gate_stand(s, orders.memory);
    s.gate_world = std::move(orders.memory);
    log::target("vesk").info("{}", orders.log_line);
}

}  // namespace vesk::app
