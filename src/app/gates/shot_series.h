#pragma once
// Numbered screenshots of a self-test: "<folder>/<NN>_<label>.png", asked of the frame.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vesk {

struct AppState;

namespace app {

// The output folder of a self-test and the number of its next screenshot.
struct ShotSeries {
    std::filesystem::path folder;
    uint32_t counter = 0;
};

// Asks the frame for a screenshot "<folder>/<NN>_<label>.png" (counter at least two digits)
// and counts it; the folder is created first (an error there is left to the writer).
void request_numbered_shot(ShotSeries& series, AppState& app, std::string_view label);

}  // namespace app
}  // namespace vesk
