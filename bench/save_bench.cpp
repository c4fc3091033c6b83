// Savegame throughput: encode and decode of a large world (20,000 units, 2,000 buildings)
// and one whole save into a slot (check, encode, safe write with fsync, logs).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/env.h"
#include "savegame/codec.h"
#include "savegame/slots.h"

namespace {

using namespace vesk;

// Every value comes from the index, with no random source, so each case works on the same world.
SaveFile large_save() {
    SaveFile f;
    f.name = "Большой мир";
    f.tick = 30 * 3600;
    f.request_data.world_seed = 42;
    f.units.resize(20000);
    for (size_t i = 0; i < f.units.size(); i++) {
        SavedUnit& u = f.units[i];
        // The y part is 1 before normalising, so the vector can't have zero length. Unit 100 gets
        // (0.3, 1, 0.09), as 100 % 97 is 3 and 100 % 13 is 9; the directions repeat after 97 × 13
        // = 1,261 units.
        u.normal = normalize(DVec3(0.1 * double(i % 97), 1.0, 0.01 * double(i % 13)));
        u.health = 100.0f;
        u.home_colony = uint32_t(i % 7);
        u.job_target = int32_t(i % 2000);
        u.faction = uint8_t(i % 2);
    }
    f.buildings.resize(2000);
    for (size_t i = 0; i < f.buildings.size(); i++) {
        SavedBuilding& b = f.buildings[i];
        b.kind = uint8_t(i % 11);
        b.health = 500.0f;
        // Every fourth building, 500 in all, has a rally point, so the file holds both cases.
        if (i % 4 == 0) b.rally = DVec3(0.0, 0.0, 1.0);
    }
    f.depleted_cells.resize(4000);
    SavedHopper h;
    h.passengers = {1, 2, 3};
    f.hoppers = std::vector<SavedHopper>(40, h);
    // This column and the next take one entry per unit from `f.units.size()`, so the units must be
    // resized before them.
    f.aboard = std::vector<uint8_t>(f.units.size(), 0);
    f.tow_hopper = std::vector<int32_t>(f.units.size(), -1);
    SavedAiCommander ai;
    ai.colonies.resize(20);
    f.ai_commanders[1] = ai;
    return f;
}

void BM_Encode(benchmark::State& state) {
    const SaveFile f = large_save();
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = savegame::encode(f);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // The input never changes, so the last size stands for every iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    // Encoded once outside the loop; the throughput counts these encoded bytes, not the size of
    // the decoded world.
    const auto bytes = savegame::encode(large_save());
    for (auto _ : state) {
        auto f = savegame::decode(bytes);
        if (!f) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(f->units.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_SaveToSlot(benchmark::State& state) {
    // `mkdtemp` replaces the six X in place, so the string must be writable, and afterwards `dir`
    // holds the real folder name.
    std::string dir = (std::filesystem::temp_directory_path() / "vesk_save_bench_XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        // Both overrides end with this inner block, before the folder is deleted.
        env::Override root("VESK_DATA_DIR", dir);
        env::Override quiet("VESK_LOG", "warn");
        const SaveFile f = large_save();
        for (auto _ : state) {
            // Each iteration saves to slot 0, so from the second on the slot has already been
            // written.
            if (!savegame::save_to_slot(0, f)) state.SkipWithError("save failed");
        }
    }
    // With an error code the removal reports failure instead of throwing; leftovers don't fail the
    // benchmark.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaveToSlot)->Unit(benchmark::kMillisecond);

}  // namespace
