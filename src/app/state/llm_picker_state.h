#pragma once
// The model picker's choices besides its three texts: the mode being prepared, which side of
// an LLM-against-LLM game is being chosen, the FREE filter, the page, the selected row and the
// first side's stored choice.

#include <cstdint>
#include <optional>

#include "llm_link/first_side.h"

namespace vesk::app {

struct LlmPickerState {
    uint8_t mode = 2;  // 2 LLM vs built-in AI, 3 player vs LLM, 4 LLM vs LLM
    uint8_t side = 0;  // mode 4: 0 while side 0's model is chosen, then 1
    bool free_only = false;
    uint64_t page = 0;                 // six rows a page
    std::optional<uint64_t> selection;  // index into the filtered catalogue
    std::optional<llm_link::FirstSideChoice> first_side;
};

}  // namespace vesk::app
