// Start-up cost of the audio: synthesis of every sound buffer.
#include <benchmark/benchmark.h>

#include "audio/synth.h"

namespace {

void BM_SynthesiseAllSounds(benchmark::State& state) {
    for (auto _ : state) {
        vesk::audio::SoundBank bank = vesk::audio::synthesise_all();
        benchmark::DoNotOptimize(bank.music.samples->data());
    }
}
// Wall time sets the iteration count here; the default, the main thread's CPU time, would leave
// out any work done on other threads.
BENCHMARK(BM_SynthesiseAllSounds)->Unit(benchmark::kMillisecond)->UseRealTime();

template <std::vector<float> (*Synth)()>
void BM_Synthesise(benchmark::State& state) {
    // The vector is local to the loop body, so freeing it is timed along with the synthesis.
    for (auto _ : state) {
        auto s = Synth();
        benchmark::DoNotOptimize(s.data());
    }
}
// The given name replaces the template's in reports, so a benchmark filter has to match "music".
BENCHMARK(BM_Synthesise<vesk::audio::synth_music>)->Name("music")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Synthesise<vesk::audio::synth_wind>)->Name("wind")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Synthesise<vesk::audio::synth_crowd>)->Name("crowd")->Unit(benchmark::kMillisecond);

}  // namespace

