#include "llm_link/receive.h"

namespace vesk::llm_link {

std::vector<SideCommand> apply_llm_batch(uint8_t side, std::vector<uint32_t>& selection, const std::vector<Command>& batch,
                                         const UnitFaction& unit_faction) {
    std::vector<SideCommand> out;
    const CommandOrigin origin = llm_origin(side);
    auto push = [&](Command c) { out.push_back({std::move(c), origin}); };
    for (const Command& command : batch) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, cmd::Select>) {
                    std::vector<uint32_t> own;
                    for (uint32_t id : c.ids)
                        if (unit_faction(id) == side) own.push_back(id);
                    selection = own;
                    push(cmd::Select{std::move(own), c.additive});
                } else if constexpr (std::is_same_v<T, cmd::Move>) {
                    push(cmd::MatchOrder{side, selection, c.target});
                } else if constexpr (std::is_same_v<T, cmd::Gather>) {
                    push(cmd::Gather{side, selection, c.deposit});
                } else if constexpr (std::is_same_v<T, cmd::HopperBoard>) {
                    push(cmd::Select{selection, false});
                    push(cmd::HopperBoard{side, c.pad_idx, c.ids});
                } else if constexpr (std::is_same_v<T, cmd::QueueTessarin> || std::is_same_v<T, cmd::DemolishAt> ||
                                     std::is_same_v<T, cmd::HopperLaunch> || std::is_same_v<T, cmd::HopperUnload> ||
                                     std::is_same_v<T, cmd::BuildAt>) {
                    T copy = c;
                    copy.faction = side;
                    push(std::move(copy));
                } else {
                    push(c);
                }
            },
            command);
    }
    return out;
}

bool cycle_takes_picture(uint64_t llm_cycle, bool any_side_takes_images) {
    return any_side_takes_images && llm_cycle % PICTURE_EVERY == 0;
}

std::optional<std::string> picture_for_side(bool side_image_input, const std::optional<std::string>& picture) {
    return side_image_input ? picture : std::nullopt;
}

}  // namespace vesk::llm_link
