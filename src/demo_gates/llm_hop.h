#pragma once
// LLMHOPTEST: the language model playing side 0 must board a crew into the hopper and launch
// it through its own tools; the gate only moves the camera, confirms each by the world state
// and photographs the boarded hopper and the flight.

#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

inline constexpr uint64_t LLMHOP_MODEL_TICKS = 9000;  // 300 s for each of the model's tools
inline constexpr uint64_t LLMHOP_BOARD_SETTLE_TICKS = 30;
inline constexpr uint64_t LLMHOP_FLIGHT_SETTLE_TICKS = 120;
inline constexpr uint64_t LLMHOP_REFOCUS_TICKS = 30;
inline constexpr double LLMHOP_BASE_ALT_M = 300.0;
inline constexpr double LLMHOP_BASE_TOLERANCE_M = 20.0;
inline constexpr double LLMHOP_FLIGHT_ALT_M = 10000.0;
inline constexpr double LLMHOP_FLIGHT_TOLERANCE_M = 750.0;
inline constexpr float LLMHOP_MIN_ETA_S = 1.0f;
inline constexpr const char* LLMHOP_BOARDED_PICTURE = "01_model_boarded.png";
inline constexpr const char* LLMHOP_FLIGHT_PICTURE = "02_model_in_flight.png";
inline constexpr const char* LLMHOP_RESULT_FILE = "llmhop_result.txt";
// The step that waits for the flight picture and ends the process.
inline constexpr uint32_t LLMHOP_LAST_STEP = 7;

std::string llm_hop_colony_line(const FullColonyReport& r);
std::string llm_hop_ok_line(const HopperProbe& h);

// One frame of the machine; it acts only while the game is in the playing view.
void llm_hop_step(LlmHopGate& g, GatePort& port, float dt);

// Whether the machine steps this frame. Its last step ends the process, so it waits while the
// start driver that began the game still owes its result line: that driver paces its steps in
// capped frame time, which slow frames stretch far beyond the ticks the flight takes.
bool llm_hop_steps(const LlmHopGate& g, const LlmTestDriver& start);

}  // namespace vesk::demo_gates
