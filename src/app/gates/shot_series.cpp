#include "app/gates/shot_series.h"

#include <system_error>

#include <fmt/format.h>

#include "app/app_state.h"
#include "app/lookups/frame_helpers.h"
#include "core/numeric.h"

namespace vesk::app {

void request_numbered_shot(ShotSeries& series, AppState& app, std::string_view label) {
    std::error_code ec;
    std::filesystem::create_directories(series.folder, ec);  // a failure shows when the image is written
    const std::filesystem::path path = series.folder / fmt::format("{:02}_{}.png", series.counter, label);
    series.counter = sat_add(series.counter, 1u);
    app.screenshot_paths = {path_to_string(path)};  // in place of any pending one
    app.screenshot_requested = true;
}

}  // namespace vesk::app
