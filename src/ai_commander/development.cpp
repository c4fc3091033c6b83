// The development branch and the gather order. Both come with the AI economy (colony founding,
// build placement, expeditions, gatherers); until then they decide nothing.

#include "ai_commander/ai_commander.h"

namespace vesk {

std::optional<Command> AiCommander::develop(const AiWorldView&) { return std::nullopt; }

std::optional<Command> AiCommander::send_gatherers(const AiWorldView&, size_t) { return std::nullopt; }

}  // namespace vesk
