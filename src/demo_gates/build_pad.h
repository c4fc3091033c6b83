#pragma once
// The landing-pad gate: in the seeded colony without a pad it opens the build catalogue,
// checks its cards sit in the catalogue's rows, presses the pad's catalogue button, walks a spiral of candidate
// sites around the fuel plant until one is on screen and valid, and waits for the pad to be
// built, powered, near the plant and served by its hopper. Bus only; ticks pace every wait.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "command/command.h"
#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/state_probes.h"

namespace vesk::demo_gates {

// The pad's price that the gate tops up before it builds.
inline constexpr float PAD_PRICE_METAL = 60.0f;
inline constexpr float PAD_PRICE_REGOLITH = 300.0f;
inline constexpr uint64_t PAD_CANDIDATES = 240;
inline constexpr std::array<std::string_view, 8> CATALOGUE_IDS = {
    "BuildMainBase", "BuildReactor",   "BuildExtractor", "BuildFabricator",
    "BuildTessFactory", "BuildWarehouse", "BuildLandingPad", "BuildFuelPlant",
};

// What the gate needs to put a candidate on screen, gathered by the application each frame:
// the ground (none while no terrain is loaded) and the main camera.
struct PadScreen {
    std::function<double(const Vec3&)> height_at;
    glm::mat4 view_proj{1.0f};  // camera-relative, with the window's aspect
    Vec3 eye{};                 // world metres
};

// The grant that brings the stores up to the pad's price; none when nothing is short.
std::optional<cmd::GrantResources> pad_price_top_up(float metal, float regolith);

// The rows the HUD puts the gate's cards in for the window's size and UI scale (the HUD's own
// layout, menu::catalogue_layout), as counts joined by "+": "6+2", "3+4+1" on the smallest windows.
std::string catalogue_grid_text(const PlatformInfo& window);
// The catalogue's width in pixels when its cards form a clean grid of those rows narrower than
// half the window; else the message saying what is wrong.
std::variant<double, std::string> check_catalogue_grid(std::span<const Json> cards, const PlatformInfo& window);

// Candidate k of the spiral around the plant: 45 m out, 5 m further every 24 candidates, at
// k golden angles from east.
Vec3 pad_candidate(const Vec3& plant_normal, uint64_t k);
// The candidate's device coordinates when it lies well inside the view; none otherwise.
std::optional<glm::vec2> candidate_on_screen(const Vec3& point, const PadScreen& screen);

// One frame of the gate; does nothing unless it is enabled and a game is played.
void build_pad_step(BuildPadGate& g, GatePort& port, const PadScreen& screen);

}  // namespace vesk::demo_gates
