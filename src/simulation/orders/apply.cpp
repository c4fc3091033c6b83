// Command dispatch: the entry points of the bus, the simulation thread and the step, the
// refusal of commands with unsound numbers, and the routing of each variant to its arm.

#include <type_traits>
#include <utility>
#include <variant>

#include "core/log.h"
#include "simulation/orders/apply_arms.h"
#include "simulation/orders/factory_queue.h"
#include "simulation/orders/placement_orders.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

template <class T>
concept HasArm = requires(Simulation& sim, const T& c) { simulation::apply_arm(sim, c); };

// Every world command has an arm; the application's own commands (DemolishAt, LlmInput,
// camera, interface, build mode) have none.
template <size_t... I>
constexpr bool arms_complete(std::index_sequence<I...>) {
    return ((is_world_tag(I) == HasArm<std::variant_alternative_t<I, Command>>) && ...);
}
static_assert(arms_complete(std::make_index_sequence<COMMAND_VARIANT_COUNT>{}),
              "a world command lacks its arm");

}  // namespace

void Simulation::apply(std::span<const Command> commands) {
    for (const Command& c : commands) apply_command(c, CommandOrigin::system());
}

void Simulation::apply_logged(std::span<const std::pair<Command, CommandOrigin>> items) {
    auto& lg = log::target("vesk::simulation");
    if (lg.should_log(log::Level::trace)) {
        for (const auto& [command, origin] : items) {
            lg.trace("sim.apply от {}: {}", debug_text(origin), debug_text(command));
        }
    }
    for (const auto& [command, origin] : items) apply_command(command, origin);
}

void Simulation::apply_command(const Command& command, const CommandOrigin& origin) {
    if (!is_world(command)) return;
    if (const auto reason = simulation::apply_refusal(command)) {
        log::target("vesk::simulation")
            .warn("КОМАНДА {} от {} отклонена: {} (тик {})", command_name(command), debug_text(origin),
                  *reason, tick);
        return;
    }
    std::visit(
        [this](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (HasArm<T>) simulation::apply_arm(*this, c);
            // The application's commands change nothing here.
        },
        command);
}

}  // namespace vesk
