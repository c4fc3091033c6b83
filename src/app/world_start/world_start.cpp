// World start: from the menu state to a built world in the application state, on the main
// thread. The first playing frame then moves the world onto the simulation thread.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/render/ground_renderers.h"
#include "app/world_start/fresh_world.h"
#include "app/world_start/gate_worlds.h"
#include "app/gates/map_test_frame.h"
#include "app/remote/net_frame.h"
#include "app/render/world_renderers.h"
#include "app/world_start/world_scenes.h"
#include "app/world_start/world_config.h"
#include "app/world_start/world_setup.h"
#include "core/env.h"
#include "core/log.h"
#include "core/numeric.h"
#include "map_layers/mask_source.h"
#include "menu/loading_screen.h"
#include "map_layers/sampling.h"
#include "net_match/driver.h"
#include "planet_lod/detail_window_worker.h"
#include "planet_lod/micro_dictionary.h"
#include "map_pack/pack.h"
#include "texture/render/equirect.h"

namespace vesk {
namespace {

constexpr double START_DEPOSIT_RADIUS_M = 15'000.0;
constexpr double DEFAULT_START_ALT_M = 50.0;
constexpr double MIN_LOADED_DISTANCE_M = 10.0;
constexpr uint64_t MATCH_LIMIT_TICKS = 36'000;
constexpr float MATCH_START_METAL = 250.0f;
constexpr float MATCH_START_REGOLITH = 230.0f;

// Hands the micro-texture mip chains to the globe renderer; true when it took them.
bool upload_micro_dictionary(AppState& s, const std::vector<std::vector<std::vector<uint8_t>>>& chains) {
    return app::globe_take_micro_dictionary(s, chains);
}
// The loading screen at a progress mark (drawn and presented directly by the menu); states
// built without a window have nothing to present on.
void loading_mark(AppState& s, bool show, float progress) {
    if (show && s.gpu.device.state()) menu::draw_loading_screen(s.ui, s.gpu, progress);
}
// Seeded full colonies before tick 0 for the hopper gates.
void seed_colonies(AppState& s, Simulation& world, const DVec3& start, const DVec3& configured) {
    app::seed_gate_colonies(s, world, start, configured);
}
// The obstacle renderer sized for the new world.
void new_obstacle_renderer(AppState& s, size_t capacity) { app::new_obstacle_renderer(s, capacity); }
// The scenes and gate worlds, acting on the installed world and the bus.
void scenes_and_gate_worlds(AppState& s, bool fresh) {
    app::stage_world_scenes(s);
    app::order_gate_world(s, fresh);
}
constexpr uint32_t SURFACE_BAKE_WIDTH = 8192;

// The pack's colour layer is there when it has levels above 0 or at least its root page.
bool pack_has_colour(const VeskPack& pack) {
    if (pack.layer_max_lod(LayerKind::Color) > 0) return true;
    return pack.pages.contains(VeskTileKey{0, static_cast<uint8_t>(LayerKind::Color), 0, 0, 0});
}

// The pack's colour and luminance baked into the globe's surface texture. Without a GPU device there is nothing to show it on.
void bake_pack_surface(AppState& s) {
    auto& lg = log::target("vesk");
    if (!s.gpu.device.state() || !pack_has_colour(*s.pack) || env::get("VESK_SURFACE") == "legacy") return;
    const auto t0 = std::chrono::steady_clock::now();
    auto baked = map_layers::bake_surface(*s.pack, SURFACE_BAKE_WIDTH);
    if (!baked) {
        lg.warn("Поверхность: слои пака не прочитались ({}) — цвет legacy", baked.error().to_string());
        return;
    }
    auto tex = texture::upload_equirect(s.gpu.device, s.gpu.queue, baked->pixels, baked->width, baked->height,
                                        "vesk-pack-surface");
    if (!tex) {
        lg.warn("Поверхность: слои пака не прочитались ({}) — цвет legacy", tex.error().to_string());
        return;
    }
    if (s.pack_surface) s.pack_surface->release(s.gpu.device);
    s.pack_surface = *tex;
    app::globe_take_pack_surface(s);
    lg.info("Поверхность: VeskPack цвет+THEMIS {}×{} за {:.1f} с", baked->width, baked->height,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

// The micro-texture dictionary for the globe's bump; the procedural bump without it.
void pack_micro_dictionary(AppState& s) {
    auto& lg = log::target("vesk");
    auto chains = planet_lod::read_micro_dictionary(*s.pack);
    if (!chains) {
        lg.info("Микрофактура: CTX-словаря в паке нет — процедурный бамп");
        return;
    }
    // Without a globe (no window) or after a failed upload the bump stays procedural.
    if (upload_micro_dictionary(s, *chains)) lg.info("Микрофактура: CTX-словарь (3 биома × 6 патчей) активен");
}

// A loaded camera's distance: at least 10 m. The reader refuses a save whose distance is no
// number; one that reaches here anyway (a record built in memory) takes the least distance.
double loaded_camera_distance(double saved) {
    return std::isfinite(saved) && saved > MIN_LOADED_DISTANCE_M ? saved : MIN_LOADED_DISTANCE_M;
}

// A direction, or none when it has no usable length.
std::optional<DVec3> world_start_normalised(const DVec3& d) {
    const double len = glm::length(d);
    if (!std::isfinite(len) || len < 1e-12) return std::nullopt;
    return d / len;
}

// The world's ground: the pack terrain when asked for and open, else the legacy maps, else
// the flat terrain the new world already has. The globe draws the ground chosen: the pack's
// layers for a pack world, the legacy colour map without them for any other.
void build_terrain(AppState& s, Simulation& world, const app::WorldConfig& c, const DVec3& start) {
    auto& lg = log::target("vesk");
    if (c.pack_backend) {
        if (s.pack) {
            auto t = Terrain::from_pack(start, *s.pack, c.seed, c.relief);
            if (t) {
                lg.info("Рельеф: VeskPack «{}» (научные высоты HRSC/MOLA)", s.pack->stem);
                world.terrain = std::make_shared<const Terrain>(std::move(*t));
                s.pack_terrain = true;
                bake_pack_surface(s);
                pack_micro_dictionary(s);
                return;
            }
            lg.warn("Рельеф: VeskPack не прочитался ({}) — fallback legacy", t.error().to_string());
        } else {
            lg.warn("Рельеф: VESK_TERRAIN_BACKEND=pack, но пак не открыт (см. VESK_PACK_PATH) — fallback legacy");
        }
    }
    if (auto t = app::legacy_terrain(start, c.seed, c.relief)) world.terrain = std::make_shared<const Terrain>(std::move(*t));
    app::use_legacy_ground(s);
}

void molascan_lines(const Terrain& terrain) {
    for (const Landmark& m : Terrain::landmarks(terrain)) {
        const DVec3 d = direction_of_lonlat(m.lon_deg, m.lat_deg);
        std::fputs(fmt::format("MOLASCAN {}: lon={:.2f} lat={:.2f} сырьё={:.0f}м отрисовка={:.0f}м\n", m.name, m.lon_deg,
                               m.lat_deg, m.value, terrain.height_at(d))
                       .c_str(),
                   stderr);
    }
}

void march_order(Simulation& world) {
    std::vector<uint32_t> ids;
    DVec3 sum(0.0);
    size_t enemies = 0;
    for (size_t i = 0; i < world.units.size(); ++i) {
        if (world.units.faction[i] == 0) ids.push_back(static_cast<uint32_t>(i));
        else {
            sum += world.units.normal[i];
            ++enemies;
        }
    }
    if (enemies == 0) return;
    const std::vector<Command> batch = {cmd::DeclareWar{0}, cmd::Select{ids, false},
                                        cmd::Move{glm::normalize(sum / static_cast<double>(enemies))}};
    world.apply(batch);
}

}  // namespace

VeskPackRef AppState::open_pack(const settings::Settings& settings) {
    auto& lg = log::target("vesk");
    std::string path;
    if (auto v = env::get("VESK_PACK_PATH")) path = *v;
    else if (settings.quality && settings.pack_path) path = *settings.pack_path;
    else return nullptr;
    auto pack = VeskPack::open(path);
    if (!pack) {
        lg.warn("VeskPack: пак карт Веска не открыт ({}). Игра идёт на legacy-ассетах. Положи папку пака по пути {} или "
                "задай VESK_PACK_PATH.",
                pack.error().to_string(), path);
        return nullptr;
    }
    lg.info("VeskPack: открыт «{}» из {} ({} страниц, height {}..{} м)", (*pack)->stem, path, (*pack)->pages.size(),
            shortest((*pack)->min_m), shortest((*pack)->max_m));
    return *pack;
}

void AppState::start_world(bool show_loading) {
    auto& lg = log::target("vesk");
    if (terrain) return;
    // Nothing of an earlier game is here to forget: only leaving a game drops its world, and it
    // forgets the rest of that game too (AppState::return_to_main_menu). So the state is either
    // as it was built or as leaving left it: no opponent's base, the observer flag off, north-up,
    // the snapshot tick 0 (the first playing frame's commands apply at once), and no module's
    // selection. A world start only sets what its own world decides, below.
    std::optional<SaveFile> loaded;
    if (pending_load) loaded = std::move(*pending_load);
    pending_load.reset();
    if (pack) pack->count_main_thread_reads = false;
    loading_mark(*this, show_loading, 0.08f);

    app::WorldConfig c;
    app::world_env_config(c, args);
    if (!env::flag("VESK_TERRAIN_BACKEND") && settings.quality) c.pack_backend = true;
    // Both peers of a match build the same world: its seed, one unit a side, the legacy maps,
    // whatever their own switches say.
    const bool match = app::network_match(*this);
    if (match) {
        c = app::WorldConfig{};
        c.seed = net->match->game;
        c.per_side = 1;
    }
    if (loaded) {
        c.seed = loaded->request_data.world_seed;
        c.pack_backend = loaded->request_data.pack_terrain != 0;
        if (auto f = world_start_normalised(loaded->request_data.site)) c.focus = *f;
        else lg.warn("СОХРАНЕНИЕ: точка старта не нормируется — старт в точке по умолчанию");
    }
    DVec3 start = c.focus;
    const DVec3 configured = start;
    camera.focus = start;
    start_focus = start;
    start_longitude = std::atan2(start.x, start.z);
    pack_terrain = false;
    if (c.per_side == 0 && !env::flag("VESK_ALT")) camera.distance = camera.target_distance = DEFAULT_START_ALT_M;

    loading_mark(*this, show_loading, 0.2f);
    Simulation world = Simulation::create(c.per_side, c.seed, glm::vec3(start));
    if (match) {
        world.apply(std::vector<Command>{cmd::SetMatchMode{true}});
        world.rebuild_obstacles();
        world.match_limit_ticks = MATCH_LIMIT_TICKS;
        world.no_flow = 0;
        for (auto& side : world.factions) {
            side.resources.metal = MATCH_START_METAL;
            side.resources.regolith = MATCH_START_REGOLITH;
        }
    }
    loading_mark(*this, show_loading, 0.32f);
    build_terrain(*this, world, c, start);
    loading_mark(*this, show_loading, 0.8f);

    // The rocks drawn are the rocks the world plays on: contacts, group moves, placement.
    world.rock_seed = c.seed;
    std::ranges::fill(world.units.contacts_built, uint8_t{0});
    app::rocks_take_world_seed(*this, c.seed);

    if (!match && c.per_side == 0 && world.terrain) {
        if (auto shift = app::shifted_start(start, *world.terrain)) {
            lg.info("СТАРТ сдвинут на пригодную площадку: {:.0f} м от исходной точки", shift->metres);
            start = shift->site;
            camera.focus = start;
            start_focus = start;
            start_longitude = std::atan2(start.x, start.z);
            if (world.units.size() > 0) {
                world.units.normal[0] = start;
                world.units.move_target[0] = start;
            }
        }
    }

    world_seed = c.seed;
    rock_seed = c.seed;
    lg.info("WORLD_SEED={} (центр {:.5f},{:.5f})", c.seed, longitude_deg_of(configured),
            latitude_deg_of(configured));

    if (pack_terrain && pack) {
        const uint8_t level = std::min<uint8_t>(pack->layer_max_lod(LayerKind::Masks), 2);
        world.mask_source = MaskSampler{map_layers::make_mask_source(pack), level};
    }
    std::ranges::fill(world.units.contacts_built, uint8_t{0});
    // Deposits stay out of the walkers' obstacles: the camera regenerates them in a local game,
    // and where units walk must not depend on where the player looks.
    world.deposit_obstacles_fixed = 1;
    world.regen_deposits(start, START_DEPOSIT_RADIUS_M);
    seed_colonies(*this, world, start, configured);

    frame_deposits = world.deposits;
    deposits_version = world.deposits_version;
    regen_focus = glm::normalize(start);
    regen_distance = camera.distance;

    if (env::flag("VESK_MOLASCAN") && world.terrain) molascan_lines(*world.terrain);
    if (env::flag("VESK_BENCH") || env::flag("VESK_MAPTEST")) march_order(world);

    loading_mark(*this, show_loading, 0.9f);
    // Room for the scripted walls only: the buildings' circles get no cylinder.
    new_obstacle_renderer(*this, std::max<size_t>(world.pre_obstacles.size() + world.post_obstacles.size(), 1));
    loading_mark(*this, show_loading, 1.0f);

    terrain = world.terrain;
    sim = std::move(world);

    // Pack follow-ups: MAPTEST's seam check, the detail-window worker and the main thread's
    // read statistics.
    app::map_test_seam_check(*this);
    if (pack_terrain && !detail_window && !env::flag("VESK_NOWIN") && pack)
        detail_window.emplace(planet_lod::DetailWindowWorker::start(pack));
    if (pack) {
        pack->set_main_thread(std::this_thread::get_id());
        pack->main_thread_reads = 0;
        pack->count_main_thread_reads = true;
    }

    scenes_and_gate_worlds(*this, !loaded);

    if (c.per_side != 0 || match || loaded) {
        if (!loaded) return;
        sim->restore_from_save(*loaded);
        frame_deposits = sim->deposits;
        deposits_version = sim->deposits_version;
        // A save with a commander on side 0 is an AI-against-AI game: the player watches.
        if (loaded->ai_commanders[0]) {
            ai_vs_ai_observer = true;
            lg.info("ЗАГРУЗКА: партия ИИ-против-ИИ — режим наблюдателя включён");
        }
        if (auto f = world_start_normalised(loaded->request_data.camera_focus)) {
            camera.focus = *f;
        } else {
            lg.warn("СОХРАНЕНИЕ: фокус камеры не нормируется — камера над точкой по умолчанию");
            camera.focus = app::DEFAULT_START;
        }
        camera.distance = camera.target_distance = loaded_camera_distance(loaded->request_data.camera_distance);
        lg.info("СОХРАНЕНИЕ «{}» загружено (тик {})", loaded->name, loaded->tick);
        return;
    }

    // Whether the player only watches is this world's own matter: an AI-against-AI start (here)
    // or load (above) sets it; every other start leaves it off.
    const app::EnemySetup enemy = app::set_up_enemy(*sim, camera.focus, game_mode);
    enemy_base = enemy.enemy_base;
    ai_vs_ai_observer = enemy.ai_vs_ai_observer;
}

}  // namespace vesk
