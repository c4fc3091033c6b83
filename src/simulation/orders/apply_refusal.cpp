// Commands arrive from players, peers, outside programs and language models, so their numbers
// are not trusted: a NaN or infinite value, or a direction that cannot be normalised, would
// spread through clusters, searches and regrowth. Such a command is refused whole.

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "simulation/orders/apply_arms.h"
#include "simulation/orders/factory_queue.h"

namespace vesk::simulation {

namespace {

// Collects the first unsound field of a command.
struct Check {
    // Empty means sound so far. Once it is set, the later tests skip, so the message names the
    // first bad field in checking order.
    std::optional<std::string> reason;

    void direction(const char* field, const DVec3& v) {
        // A direction need not have unit length; it only has to be one that try_normalize accepts.
        if (!reason && !try_normalize(v)) reason = fmt::format("поле {}: нулевое или не конечное направление", field);
    }
    void finite(const char* field, double v) {
        if (!reason && !std::isfinite(v)) reason = fmt::format("поле {}: не конечное число", field);
    }
    void finite(const char* field, const DVec3& v) {
        // Each component goes through the scalar test under the same field name, so the message
        // does not tell which one failed.
        finite(field, v.x);
        finite(field, v.y);
        finite(field, v.z);
    }
    void non_negative(const char* field, double v) {
        // The finite test has to come first: NaN < 0 is false and so is infinity < 0, so the sign
        // test alone would let both through. Zero is accepted.
        finite(field, v);
        if (!reason && v < 0.0) reason = fmt::format("поле {}: отрицательное значение", field);
    }
};

// Each overload of check covers one command type and is picked by that type. The field names
// passed along appear in the refusal text.
void check(Check& k, const cmd::Move& c) { k.direction("target", c.target); }
void check(Check& k, const cmd::MatchOrder& c) { k.direction("target", c.target); }
void check(Check& k, const cmd::SetBuildings& c) {
    for (const auto& [centre, radius] : c.obs) {
        k.direction("obs.centre", centre);
        k.non_negative("obs.radius", radius);
    }
}
void check(Check& k, const cmd::SetBuildSites& c) {
    for (const DVec3& p : c.sites) k.direction("sites", p);
}
void check(Check& k, const cmd::SetColonyEconomy& c) {
    // Rates only have to be finite; a negative one passes.
    k.finite("e_produce", c.e_produce);
    k.finite("e_consume", c.e_consume);
    k.finite("regolith_produce", c.regolith_produce);
    k.finite("metal_produce", c.metal_produce);
    k.finite("tessarin_rate", c.tessarin_rate);
}
void check(Check& k, const cmd::SetFactories& c) {
    for (const auto& [gate, rally] : c.gates) {
        k.direction("gates.gate", gate);
        k.direction("gates.rally", rally);
    }
}
// A zero gate is the ordinary order for any factory; the rally is used only with a gate.
void check(Check& k, const cmd::QueueTessarin& c) {
    // This must come before gate_present, because a NaN makes its comparison false and the gate
    // would pass for an absent one.
    k.finite("gate", c.gate);
    // A gate of (0.5, 0.5, 0) has a squared length of exactly 0.5 and counts as absent; (1, 0, 0)
    // counts as present and then needs a rally that can be normalised.
    if (gate_present(c.gate)) {
        k.direction("rally", c.rally);
    } else {
        // With no gate the rally goes unused, so a zero vector is acceptable, though NaN and
        // infinity are still refused.
        k.finite("rally", c.rally);
    }
}
// The zero vector must pass, since it leaves the choice of factory open.
void check(Check& k, const cmd::UnqueueTessarin& c) { k.finite("gate", c.gate); }
void check(Check& k, const cmd::SetWarehouses& c) {
    for (const DVec3& p : c.positions) k.direction("positions", p);
    k.finite("capacity", c.capacity);
}
void check(Check& k, const cmd::SetDeposits& c) {
    for (const Deposit& d : c.deposits) {
        k.direction("deposits.normal", d.normal);
        k.non_negative("deposits.radius_m", d.radius_m);
        k.non_negative("deposits.max", d.max);
        k.finite("deposits.amount", d.amount);
    }
}
void check(Check& k, const cmd::RegenDeposits& c) {
    k.direction("focus", c.focus);
    k.non_negative("radius_m", c.radius_m);
}
void check(Check& k, const cmd::SetWorkshops& c) {
    // Only the first tuple element, the workshop's direction, is tested.
    for (const auto& w : c.workshops) k.direction("workshops", std::get<0>(w));
}
void check(Check& k, const cmd::SetEnemyAi& c) {
    k.direction("gate", c.gate);
    k.direction("rally", c.rally);
    k.direction("base", c.base);
}
void check(Check& k, const cmd::GatherAt& c) { k.direction("normal", c.normal); }
void check(Check& k, const cmd::AiCameraLook& c) {
    k.direction("focus", c.focus);
    k.finite("altitude_m", c.altitude_m);
}
void check(Check& k, const cmd::GrantResources& c) {
    k.finite("metal", c.metal);
    k.finite("regolith", c.regolith);
    k.finite("water", c.water);
}
void check(Check& k, const cmd::DebugSpawn& c) { k.direction("center", c.center); }
void check(Check& k, const cmd::AvatarCtl& c) {
    k.finite("turn", c.turn);
    k.finite("pitch", c.pitch);
}
void check(Check& k, const cmd::PlaceBuilding& c) {
    k.direction("normal", c.normal);
    k.direction("heading", c.heading);
}
void check(Check& k, const cmd::HopperLaunch& c) { k.direction("target", c.target); }
void check(Check& k, const cmd::HopperCtl& c) {
    k.finite("turn", c.turn);
    k.finite("pitch", c.pitch);
    k.finite("roll", c.roll);
    k.finite("throttle", c.throttle);
    k.finite("rcs", c.rcs);
}
void check(Check& k, const cmd::SetBuildingRally& c) {
    // A missing rally is a valid command and passes untested.
    if (c.rally) k.direction("rally", *c.rally);
}

// Holds for command types that have a check overload. A command without one still compiles and is
// accepted untested, so a new command with floating-point fields needs its own overload.
template <class T>
concept Checked = requires(Check& k, const T& c) { check(k, c); };

}  // namespace

std::optional<std::string> apply_refusal(const Command& command) {
    Check k;
    // The visitor runs for the one alternative the command holds; an empty result means the
    // command may be applied.
    std::visit(
        [&k](const auto& c) {
            // ClearSelection, for example, has no overload, and if constexpr drops the call that
            // would otherwise fail to compile. decay_t strips the const reference from the deduced
            // type first.
            if constexpr (Checked<std::decay_t<decltype(c)>>) check(k, c);
        },
        command);
    return k.reason;
}

}  // namespace vesk::simulation
