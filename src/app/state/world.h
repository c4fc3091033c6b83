#pragma once
// The running world as the main thread holds it: terrain, the simulation (thread), the bus,
// the frame's building and deposit lists, what world start chose, the map pack and build mode. One part of `AppState`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/build_mode.h"
#include "bus/bus_refusal.h"
#include "bus/bus_queue.h"
#include "core/box.h"
#include "core/smart_ptr.h"
#include "map_pack/pack_ref.h"
#include "scatter/rock.h"
#include "terrain/terrain.h"
#include "world/records.h"

// The heavy parts are boxed: a file that uses one includes its header.
namespace vesk {
struct Simulation;
struct SaveState;
using SaveFile = SaveState;
class TileCache;
}  // namespace vesk
namespace vesk::sim_thread {
class SimThread;
}
namespace vesk::planet_lod {
class DetailWindowWorker;
}
namespace vesk::texture {
struct EquirectTexture;
}

namespace vesk {

// Who plays which side, set by the modes screen and the LLM start and read by world start.
enum class GameMode : uint8_t { PlayerVsAi = 0, AiVsAi = 1, LlmVsAi = 2, PlayerVsLlm = 3, LlmVsLlm = 4 };

struct WorldState {
    // Out of line (app/state/world.cpp), where the boxed types are known.
    WorldState();
    WorldState(WorldState&&) noexcept;
    WorldState& operator=(WorldState&&) noexcept;
    ~WorldState();

    // World.
    TerrainRef terrain;  // null until a world starts
    bool playing = false;
    double time_scale = 60.0;
    std::optional<double> time_of_day;
    uint64_t last_snapshot_tick = 0;
    float snapshot_interval = 1.0f / 30.0f;

    // Commands and remote play.
    BusQueue bus;
    // The running world: the simulation thread once a game runs, before it the in-process
    // world; neither while no world exists.
    Box<sim_thread::SimThread> sim_thread;
    Box<Simulation> sim;
    // The last refused DemolishAt or BuildAt of side 0 and of the other side.
    std::array<std::optional<BusRefusal>, 2> last_refusal;
    // The newest snapshot's buildings and deposits in world order (app/frame/snapshot_lookups.cpp).
    std::vector<Building> frame_buildings;
    std::vector<Deposit> frame_deposits;
    // The running world's rock field; none while the world has no rocks.
    std::optional<uint64_t> rock_seed;

    // World start (app/world_start/world_start.cpp): the start site, the seed and the opponent.
    std::optional<DVec3> start_focus;
    double start_longitude = 0.0;
    bool pack_terrain = false;
    uint64_t world_seed = 0;
    std::optional<DVec3> enemy_base;
    bool ai_vs_ai_observer = false;
    GameMode game_mode = GameMode::PlayerVsAi;
    Box<SaveFile> pending_load;  // taken by the next world start
    std::vector<std::string> args;         // the command line; "--shot" fixes the seed
    // The map pack and its 16 MiB tile cache, opened while the state is built.
    VeskPackRef pack;
    std::unique_ptr<TileCache> tile_cache;
    // The pack's baked surface colour for the globe; none keeps the legacy colour map.
    Box<texture::EquirectTexture> pack_surface;
    // Builds the detail window around the focus while the pack's terrain is in use.
    Box<planet_lod::DetailWindowWorker> detail_window;

    // Playing-frame start (app/frame/playing_start.cpp).
    DVec3 regen_focus{0.0, 0.0, 1.0};
    double regen_distance = 1.0;
    uint64_t refusal_seen = 0;
    uint32_t released_seen = 0;
    uint64_t deposits_version = 0;

    // Build mode (app/controls/build_mode.cpp).
    bool build_mode = false;
    BuildingKind build_kind = BuildingKind::Reactor;
    std::optional<BuildGhost> build_ghost;
    BuildStatus build_status;
    std::vector<scatter::Rock> build_rocks;  // near the focus when build mode began
};

}  // namespace vesk
