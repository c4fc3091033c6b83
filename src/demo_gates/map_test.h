#pragma once
// MAPTEST: after a warm-up the camera flies over five landmarks, zooming in from 20 km and
// panning at each, while every frame's time is recorded; the report then judges the frame
// rate, the render thread's page decodes and the terrain seam.

#include <array>
#include <string_view>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {

inline constexpr float MAPTEST_PLAY_AFTER_S = 0.5f;
inline constexpr float MAPTEST_WARMUP_S = 3.0f;
inline constexpr float MAPTEST_POINT_S = 6.2f;
inline constexpr double MAPTEST_START_ALT_M = 20000.0;
inline constexpr float MAPTEST_ZOOM_FROM_S = 1.0f;
inline constexpr float MAPTEST_ZOOM_UNTIL_S = 4.2f;
inline constexpr float MAPTEST_ZOOM_EVERY_S = 0.4f;
inline constexpr double MAPTEST_ZOOM_FACTOR = 0.62;
inline constexpr float MAPTEST_PAN_FROM_S = 4.4f;
inline constexpr float MAPTEST_PAN_UNTIL_S = 5.8f;
inline constexpr float MAPTEST_WINDOW_S = 1.0f;
inline constexpr uint32_t MAPTEST_DONE = 3;  // the report is out

struct Landmark {
    double lon_deg = 0.0;
    double lat_deg = 0.0;
    std::string_view name;
};

inline constexpr std::array<Landmark, 5> MAPTEST_POINTS = {{
    {-133.8, 18.65, "Olympus Mons"},
    {-70.0, -12.0, "Valles Marineris"},
    {-176.0, 47.0, "Arcadia Planitia"},
    {70.5, -42.4, "Hellas Planitia"},
    {0.0, 85.0, "северная полярная зона"},
}};

// What the application shows the gate: no bus question answers these.
struct MapTestView {
    uint32_t decodes_on_render_thread = 0;  // the open pack's page reads on this thread
    uint8_t height_lod = 0;                 // the pack's finest height level; 0 without a pack
    float frame_secs = 0.0f;                // this frame's real length, uncapped: the figures' frame time
};

DVec3 landmark_direction(const Landmark& m);
// The report's input from the record and this frame's view.
MapTestFigures maptest_figures(const MapTestGate& g, const MapTestView& view);

void map_test_step(MapTestGate& g, GatePort& port, const MapTestView& view, float dt);

}  // namespace vesk::demo_gates
