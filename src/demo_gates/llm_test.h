#pragma once
// The menu driver that starts a game against a language model as a player would: the modes
// page, the mode, the service key, the model search, the first row and the start button (twice
// for LLM against LLM), at least 1.2 s apart; it reports whether the game started and never
// ends the process.

#include <array>
#include <cstdint>
#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

inline constexpr std::string_view LLMTEST_KEY_FILE = "works/secrets/openrouter.key";
inline constexpr std::string_view LLMTEST_DEFAULT_MODEL = "nemotron-3-super";
inline constexpr uint8_t LLMTEST_CHOOSE_NEXT = 55;  // the step after a start press

enum class CatalogueStatus : uint8_t { Pending, Loaded, Failed };

// What the driver reads anew each time it acts.
struct LlmTestView {
    std::string key;    // the key file's text, trimmed; empty when unreadable
    std::string model;  // the model search text
    CatalogueStatus catalogue = CatalogueStatus::Pending;
    bool picker_open = false;
    uint8_t picker_side = 0;  // the side whose model the picker asks for
    std::array<std::string, 2> side_models;  // model ids of the LLM commanders of sides 0 and 1
};

// The text trimmed of Unicode white space at both ends.
std::string trim_unicode_space(std::string_view text);
// The key file's trimmed text, empty when it cannot be read.
std::string read_llm_key(const std::string& path);
// VESK_LLMMODEL when set, else the default model.
std::string llm_test_model();

// One frame of the driver; `dt` is the frame's capped time step.
void llm_test_step(LlmTestDriver& d, GatePort& port, const LlmTestView& view, float dt);
// Whether the driver has pressed its last start: from then on it also runs in playing frames.
bool llm_test_after_start(const LlmTestDriver& d);

}  // namespace vesk::demo_gates
