// vesk_save_slot: writes one save slot of a freshly started world with the game's own save
// writer, for whole-game runs that load a slot (VESK_SAVESHOT, VESK_LOADSLOT).
//
// vesk_save_slot --data-dir DIR --slot N [--units N] [--ticks N] [--name TEXT]
//
// The world is the game's default start (VESK_SEED and the other world switches apply) on the
// legacy height maps when they are found, stepped for the given ticks, then saved as
// DIR/saves/slot_N.sav.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/world_start/world_config.h"
#include "app/world_start/world_setup.h"
#include "files/data_root.h"
#include "savegame/slots.h"
#include "simulation/simulation.h"

namespace {

using namespace vesk;

constexpr double SAVED_CAMERA_DISTANCE_M = 300.0;
constexpr float TICK_S = 1.0f / 30.0f;

struct Options {
    std::string data_dir;
    std::optional<uint64_t> slot;
    uint64_t units = 20;
    uint64_t ticks = 90;
    std::string name = "CI SLOT";
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--data-dir") o.data_dir = v;
        else if (a == "--slot") o.slot = app::parse_u64(v);
        else if (a == "--units") o.units = app::parse_u64(v).value_or(o.units);
        else if (a == "--ticks") o.ticks = app::parse_u64(v).value_or(o.ticks);
        else if (a == "--name") o.name = v;
        else return std::nullopt;
    }
    if (argc % 2 == 0 || o.data_dir.empty() || !o.slot || *o.slot >= static_cast<uint64_t>(savegame::SLOT_COUNT))
        return std::nullopt;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> opts = parse(argc, argv);
    if (!opts) {
        std::fprintf(stderr, "usage: vesk_save_slot --data-dir DIR --slot 0..9 [--units N] [--ticks N] [--name TEXT]\n");
        return 64;
    }
    ::setenv(settings::DATA_DIR_VARIABLE, opts->data_dir.c_str(), 1);

    app::WorldConfig c;
    app::world_env_config(c, {});
    Simulation world = Simulation::create(opts->units, c.seed, glm::vec3(c.focus));
    if (auto t = app::legacy_terrain(c.focus, c.seed, c.relief)) world.terrain = std::make_shared<const Terrain>(std::move(*t));
    else std::fprintf(stderr, "vesk_save_slot: no legacy height maps here; the world stays flat\n");
    for (uint64_t i = 0; i < opts->ticks; ++i) world.step(TICK_S);

    SaveFile save = world.save_state();
    save.name = opts->name;
    save.request_data.world_seed = c.seed;
    save.request_data.site = c.focus;
    save.request_data.saved_at = savegame::unix_now();
    save.request_data.camera_focus = c.focus;
    save.request_data.camera_distance = SAVED_CAMERA_DISTANCE_M;
    const int slot = static_cast<int>(*opts->slot);
    if (auto written = savegame::save_to_slot(slot, save); !written) {
        std::fprintf(stderr, "vesk_save_slot: %s\n", written.error().to_string().c_str());
        return 1;
    }
    const auto path = savegame::slot_path(slot);
    std::printf("%s\n", fmt::format("slot {} written: {} (tick {}, {} units)", slot, path ? path->string() : "?",
                                    save.tick, save.units.size())
                            .c_str());
    return 0;
}
