#pragma once
// A language-model side's record as a started model game holds it, without a thread behind
// it: enough for what names and draws the sides.

#include <cstdint>
#include <string>
#include <utility>

#include "llm_link/commander.h"

namespace vesk::test {

inline llm_link::LlmSide model_side(uint8_t side, std::string model_id) {
    llm_link::LlmSide out;
    out.side = side;
    out.model_id = std::move(model_id);
    return out;
}

}  // namespace vesk::test
