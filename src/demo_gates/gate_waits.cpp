/*
 * Builds the two timeout texts; their 60 and 600 are literals that must be kept equal to
 * PICTURE_WAIT and STEP_WAIT.
 */
#include "demo_gates/gate_waits.h"

#include <fmt/format.h>

namespace vesk::demo_gates {

std::string picture_missing_message(std::string_view path) { return fmt::format("кадр не записан за 60 с: {}", path); }

std::string step_wait_message(uint32_t step) { return fmt::format("шаг {} ждёт дольше 600 с", step); }

}  // namespace vesk::demo_gates
