/*
 * Finds ground and a starting place for a new world, then sets up the opposing side. start_world
 * first takes the height map, then searches rings around the wanted start on that terrain, and
 * calls set_up_enemy last, once the world is installed. The search and the map loading only return
 * results, while set_up_enemy writes into the simulation it is given.
 */
#include "app/world_start/world_setup.h"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "core/env.h"
#include "core/log.h"
#include "texture/find_asset.h"
#include "texture/image_codec.h"

namespace vesk::app {

bool usable_start(const DVec3& dir, const Terrain& terrain) {
    const SiteProbe p = terrain::site_probe(dir, START_SITE_RADIUS_M, terrain);
    // Both limits must hold: with a tolerance of 2 m, relief may reach 3 m, but a single slope
    // that is too steep still rejects the site.
    return p.relief_m <= 1.5 * p.tolerance_m && p.max_slope <= MAX_START_SLOPE;
}

DVec3 ring_point(const DVec3& start, int k, int j) {
    const TangentBasis b = tangent_basis(start);
    // Points stand 30° apart and each ring turns 15° further than the last, so ring 1 starts at
    // 15° and its points fall between the directions of ring 2.
    const double theta = (0.5 * k + j) * 2.0 * std::numbers::pi / START_RING_POINTS;
    const double a = START_RING_STEP_M * k / R;
    // The step is laid along the tangent plane and then normalised back onto the sphere; at 1600 m
    // at most, the difference from a true arc is negligible.
    return glm::normalize(start + a * (std::cos(theta) * b.east + std::sin(theta) * b.north));
}

std::optional<StartShift> shifted_start(const DVec3& start, const std::function<bool(const DVec3&)>& usable) {
    if (usable(start)) return std::nullopt;
    // Rings go outwards, so the result lies on the nearest ring with a usable point. A full miss
    // costs 240 more tests and returns none, just like a usable start, and the caller keeps its
    // start in both cases.
    for (int k = 1; k <= START_RINGS; ++k)
        for (int j = 0; j < START_RING_POINTS; ++j) {
            const DVec3 c = ring_point(start, k, j);
            if (usable(c)) return StartShift{c, START_RING_STEP_M * k};
        }
    return std::nullopt;
}

std::optional<StartShift> shifted_start(const DVec3& start, const Terrain& terrain) {
    return shifted_start(start, [&](const DVec3& d) { return usable_start(d, terrain); });
}

// Sample 0 is -9000 m and sample 65535 about 22000 m.
float legacy_height(uint16_t sample) { return 0.47302967f * static_cast<float>(sample) - 9000.0f; }

std::optional<Terrain> legacy_terrain(const DVec3& start, uint64_t seed, const TerrainParams& relief) {
    // A file that is found but does not decode falls through to the colour map below.
    if (auto bytes = texture::find_asset("vesk_dem.png"))
        if (auto img = texture::decode_grey16(*bytes)) {
            std::vector<float> heights(img->samples.size());
            for (size_t i = 0; i < heights.size(); ++i) heights[i] = legacy_height(img->samples[i]);
            return Terrain::build(glm::normalize(start), std::move(heights), img->width, img->height, seed, relief);
        }
    if (auto bytes = texture::find_asset("vesk_mola.png"))
        if (auto img = texture::decode_rgb8(*bytes))
            return Terrain::from_color_image(start, img->pixels, img->width, img->height, seed, relief);
    return std::nullopt;
}

EnemySetup set_up_enemy(Simulation& world, const DVec3& focus, GameMode mode) {
    auto& lg = log::target("vesk");
    EnemySetup out;
    // These switches come before the mode: even an AI-against-AI start returns here with no base
    // and the observer flag off.
    for (const char* name : {"VESK_NOENEMY", "VESK_BUSTEST", "VESK_HQPERF", "VESK_CEXDEMO", "VESK_WORKSHOPTEST",
                             "VESK_GATESTAND", "VESK_SAVETEST", "VESK_BUILDPADTEST", "VESK_FUELTEST"})
        if (env::flag(name)) return out;

    if (env::flag("VESK_PERFTEST") || env::flag("VESK_MARCHTEST") || env::flag("VESK_LASERDEMO")) {
        const TangentBasis b = tangent_basis(focus);
        // 420 m east and 160 m north put the base about 449 m from the focus.
        const DVec3 base = offset_on_sphere(focus, b.east, b.north, 420.0 / R, 160.0 / R);
        // The other two buildings are offset in the base's own frame, since east and north turn
        // slightly from place to place on a sphere.
        const TangentBasis bb = tangent_basis(base);
        const DVec3 reactor = offset_on_sphere(base, bb.east, bb.north, -28.0 / R, 0.0);
        const DVec3 factory = offset_on_sphere(base, bb.east, bb.north, 26.0 / R, -18.0 / R);
        out.enemy_base = base;
        world.scripted_enemy = 1;
        world.enemy_base = glm::normalize(base);
        auto add = [&](BuildingKind kind, const DVec3& at, const DVec3& heading, BuildingState state) {
            Building b = Building::create(kind, at, heading, state);
            // Building::create takes no side, so it is set before the building enters the world.
            b.faction = 1;
            world.add_building(b);
        };
        add(BuildingKind::MainBase, base, bb.east, BuildingState::operational());
        add(BuildingKind::Reactor, reactor, bb.east, BuildingState::operational());
        // The factory starts as a site with no progress, unlike the two finished buildings.
        add(BuildingKind::TessFactory, factory, bb.north, BuildingState::construction(0.0f));
        lg.info("ВРАГ (скриптовый, перф/марш-сценарий): база в ~450 м");
        return out;
    }

    if (mode != GameMode::PlayerVsLlm && mode != GameMode::LlmVsLlm) out.enemy_base = world.spawn_enemy_side(focus);
    else out.enemy_base = world.place_second_side(focus);
    // The switch works in whatever mode was chosen. The observer flag is only returned here;
    // start_world stores it in the application state.
    if (env::flag("VESK_AIVSAI") || mode == GameMode::AiVsAi) {
        world.setup_ai_vs_ai(focus);
        out.ai_vs_ai_observer = true;
        lg.info("РЕЖИМ ИИ-ПРОТИВ-ИИ: стороной 0 играет второй командир");
    }
    lg.info("ВРАГ: честный ИИ-командир — 1 тессарина, равный старт (250 металла / 230 реголита)");
    return out;
}

}  // namespace vesk::app
