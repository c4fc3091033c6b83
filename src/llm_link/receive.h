#pragma once
// The frame's half of a commander: making a side-neutral batch the side's own before it goes
// on the bus, and which sides get a picture.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/command.h"
#include "command/origin.h"

namespace vesk::llm_link {

struct SideCommand {
    Command command;
    CommandOrigin origin;
};

// The faction of a unit in the newest snapshot; none for an unknown id.
using UnitFaction = std::function<std::optional<uint8_t>(uint32_t id)>;

// Every commander's push carries this origin.
inline CommandOrigin llm_origin(uint8_t side) { return CommandOrigin::remote(100u + side); }

// Rewrites one batch for `side`: Select keeps the side's own units and becomes the remembered
// selection, Move and Gather act on that selection, HopperBoard first selects it, and every
// command carrying a faction gets the side.
std::vector<SideCommand> apply_llm_batch(uint8_t side, std::vector<uint32_t>& selection, const std::vector<Command>& batch,
                                         const UnitFaction& unit_faction);

// Observations take a picture every PICTURE_EVERY cycles, counted over cycles with an LLM side,
// and only while some side's model takes images.
inline constexpr uint64_t PICTURE_EVERY = 4;
bool cycle_takes_picture(uint64_t llm_cycle, bool any_side_takes_images);

// The picture a side's observation carries: none for a model without image input.
std::optional<std::string> picture_for_side(bool side_image_input, const std::optional<std::string>& picture);

}  // namespace vesk::llm_link
