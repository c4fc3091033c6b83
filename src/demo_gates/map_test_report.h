#pragma once
// MAPTEST's closing report: frame-rate statistics of the fly-over, the render thread's page
// decodes and the terrain's seam across cube faces, each judged against its limit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::demo_gates {

// The lowest one-second rate before any window completed (the largest finite f32).
inline constexpr float MAPTEST_NO_WINDOW = 3.4028235e38f;
inline constexpr float MAPTEST_FPS_AVG_MIN = 200.0f;
inline constexpr float MAPTEST_P99_MAX_MS = 12.0f;
inline constexpr float MAPTEST_STALL_MAX_MS = 100.0f;
// A quarter of the planet's circumference: one cube face's edge, in metres along the ground.
inline constexpr double FACE_EDGE_M = 5324214.149671302;
inline constexpr double PAGE_TEXELS = 512.0;
inline constexpr double SEAM_SLACK_M = 300.0;

struct MapTestFigures {
    std::vector<float> frame_ms;  // in the order recorded
    float fps_min = 0.0f;         // lowest one-second rate; MAPTEST_NO_WINDOW when none completed
    uint32_t decodes_on_render_thread = 0;
    std::optional<float> seam_m;  // none on legacy terrain
    uint8_t height_lod = 0;       // the pack's finest height level; 0 without a pack
};

struct MapTestReport {
    std::vector<std::string> lines;  // "MAPTEST_RESULT" and its nine key=value lines
    std::string verdict;             // "MAPTEST gates: ..."
    int code = 0;
};

// One texel of the finest height level plus the slack.
double maptest_seam_limit_m(uint8_t height_lod);
MapTestReport maptest_report(const MapTestFigures& f);

}  // namespace vesk::demo_gates
