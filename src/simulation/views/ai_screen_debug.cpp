// Debug text of the observation types, in the project's one debug form:
// "Name { field: value, ... }", floats shortest, vectors and lists in brackets, pairs in
// parentheses, optionals as Some(..) or None, texts quoted, enums by variant name.

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "core/debug_text.h"
#include "core/numeric.h"
#include "simulation/ai_screen.h"

namespace vesk {

namespace {

void ai_screen_debug_put_quoted(std::string& out, std::string_view s) { put_debug_quoted(out, s); }

// The field's declared type picks the overload; the exact bool match makes a bool print as a word,
// while a uint8_t flag prints as a number.
void ai_screen_debug_put(std::string& out, bool v) { out += v ? "true" : "false"; }
// A float is handed over unwidened: as a double, 0.1f is 0.10000000149011612, and its shortest
// text would have to carry those digits.
void ai_screen_debug_put(std::string& out, float v) { out += shortest(v); }
void ai_screen_debug_put(std::string& out, double v) { out += shortest(v); }
// std::to_string promotes the byte to int, so 65 is written as 65; appended to the string directly
// it would become the character A.
void ai_screen_debug_put(std::string& out, uint8_t v) { out += std::to_string(v); }
void ai_screen_debug_put(std::string& out, uint32_t v) { out += std::to_string(v); }
void ai_screen_debug_put(std::string& out, uint64_t v) { out += std::to_string(v); }
void ai_screen_debug_put(std::string& out, int32_t v) { out += std::to_string(v); }
void ai_screen_debug_put(std::string& out, const std::string& v) { ai_screen_debug_put_quoted(out, v); }
void ai_screen_debug_put(std::string& out, const DVec3& v) {
    out += '[';
    ai_screen_debug_put(out, v.x);
    out += ", ";
    ai_screen_debug_put(out, v.y);
    out += ", ";
    ai_screen_debug_put(out, v.z);
    out += ']';
}
void ai_screen_debug_put(std::string& out, std::pair<int32_t, int32_t> v) {
    out += '(';
    ai_screen_debug_put(out, v.first);
    out += ", ";
    ai_screen_debug_put(out, v.second);
    out += ')';
}
void ai_screen_debug_put(std::string& out, BuildingKind v) { out += debug_name(v); }
void ai_screen_debug_put(std::string& out, DepositKind v) { out += debug_name(v); }
void ai_screen_debug_put(std::string& out, UnitActivity v) { out += debug_name(v); }
// Progress appears only under construction; an operational building gives the bare variant name.
void ai_screen_debug_put(std::string& out, const BuildingState& v) {
    if (v.is_construction()) {
        out += "Construction(";
        ai_screen_debug_put(out, v.progress);
        out += ')';
    } else {
        out += "Operational";
    }
}
// Declared ahead because its body needs AiScreenDebugFields, while f() must already see this
// overload: ordinary lookup in a template stops where it is defined, and argument-dependent lookup
// in vesk does not reach into the unnamed namespace.
void ai_screen_debug_put(std::string& out, const Resources& v);
void ai_screen_debug_put(std::string& out, const BuildDeny& v) {
    out += '(';
    ai_screen_debug_put(out, v.tick);
    out += ", ";
    ai_screen_debug_put(out, v.text);
    out += ')';
}
// The overload for T must be declared above this template, for the lookup reason given at
// Resources. A held value of 7 gives Some(7).
template <class T>
void ai_screen_debug_put(std::string& out, const std::optional<T>& v) {
    if (!v) {
        out += "None";
        return;
    }
    out += "Some(";
    ai_screen_debug_put(out, *v);
    out += ')';
}
// Elements go through the public debug_text, which argument-dependent lookup finds in vesk at
// instantiation, so a new element type there needs a debug_text overload rather than a helper in
// this namespace. An empty list gives [].
template <class T>
void ai_screen_debug_put(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (size_t i = 0; i < v.size(); i++) {
        if (i > 0) out += ", ";
        out += debug_text(v[i]);
    }
    out += ']';
}
// Lets the camera be a field of AiWorldView: f() calls only ai_screen_debug_put, so this passes
// the nested record on to its public text.
void ai_screen_debug_put(std::string& out, const AiCameraView& v) { out += debug_text(v); }

// Writes "Name { a: .., b: .. }" one field at a time.
class AiScreenDebugFields {
public:
    // Only the name is written here; the opening brace waits for the first field, so a record
    // without fields stays a bare name.
    AiScreenDebugFields(std::string& out, std::string_view name) : out_(out) { out_ += name; }
    // Closes the brace, so the text is complete only once the object is destroyed. Used as a
    // temporary, that happens at the end of the full statement, before the string is returned.
    ~AiScreenDebugFields() { out_ += first_ ? "" : " }"; }
    template <class T>
    AiScreenDebugFields& f(std::string_view name, const T& v) {
        // first_ is true only for the first call, which opens the brace; later calls put a comma
        // before their field.
        out_ += first_ ? " { " : ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
        ai_screen_debug_put(out_, v);
        return *this;
    }

private:
    // Borrowed, not owned: the string must outlive this object, since the destructor still appends
    // to it.
    std::string& out_;
    bool first_ = true;
};

void ai_screen_debug_put(std::string& out, const Resources& v) {
    AiScreenDebugFields(out, "Resources").f("metal", v.metal).f("regolith", v.regolith).f("energy", v.energy).f("water", v.water);
}

}  // namespace

// The chained calls run left to right, so the order of the f() calls is the order in the text.
std::string debug_text(const AiCameraView& v) {
    std::string out;
    AiScreenDebugFields(out, "AiCameraView")
        .f("focus", v.focus)
        .f("target", v.target)
        .f("altitude_m", v.altitude_m)
        .f("target_altitude_m", v.target_altitude_m)
        .f("radius_m", v.radius_m)
        .f("settled_since_tick", v.settled_since_tick);
    return out;
}

std::string debug_text(const AiVisibleUnit& v) {
    std::string out;
    AiScreenDebugFields(out, "AiVisibleUnit")
        .f("id", v.id)
        .f("faction", v.faction)
        .f("normal", v.normal)
        .f("heading", v.heading)
        .f("state", v.state)
        .f("health", v.health)
        .f("role", v.role);
    return out;
}

std::string debug_text(const AiVisibleBuilding& v) {
    std::string out;
    AiScreenDebugFields(out, "AiVisibleBuilding")
        .f("index", v.index)
        .f("kind", v.kind)
        .f("faction", v.faction)
        .f("normal", v.normal)
        .f("state", v.state)
        .f("health", v.health)
        .f("max_health", v.max_health)
        .f("powered", v.powered)
        .f("enabled", v.enabled)
        .f("carriers", v.carriers)
        .f("port_load_active", v.port_load_active)
        .f("port_unload_active", v.port_unload_active)
        .f("port_load_transfer_active", v.port_load_transfer_active)
        .f("port_unload_transfer_active", v.port_unload_transfer_active)
        .f("store_frac", v.store_frac);
    return out;
}

std::string debug_text(const AiVisibleDeposit& v) {
    std::string out;
    AiScreenDebugFields(out, "AiVisibleDeposit")
        .f("cell", v.cell)
        .f("normal", v.normal)
        .f("radius_m", v.radius_m)
        .f("kind", v.kind)
        .f("amount", v.amount)
        .f("max", v.max)
        .f("buildable", v.buildable);
    return out;
}

std::string debug_text(const AiVisibleHopper& v) {
    std::string out;
    AiScreenDebugFields(out, "AiVisibleHopper")
        .f("faction", v.faction)
        .f("normal", v.normal)
        .f("alt_m", v.alt_m)
        .f("state", v.state)
        .f("fuel_kg", v.fuel_kg)
        .f("refuel_kg_s", v.refuel_kg_s)
        .f("passengers", v.passengers)
        .f("eta_s", v.eta_s)
        .f("pad_idx", v.pad_idx);
    return out;
}

// The camera and the list elements build strings of their own through debug_text and are then
// appended, while resources write straight into out.
std::string debug_text(const AiWorldView& v) {
    std::string out;
    AiScreenDebugFields(out, "AiWorldView")
        .f("tick", v.tick)
        .f("faction", v.faction)
        .f("camera", v.camera)
        .f("resources", v.resources)
        .f("regolith_capacity", v.regolith_capacity)
        .f("power_balance", v.power_balance)
        .f("tessarin_built", v.tessarin_built)
        .f("tessarin_alive", v.tessarin_alive)
        .f("spawn_queue", v.spawn_queue)
        .f("war_mode", v.war_mode)
        .f("build_deny", v.build_deny)
        .f("units", v.units)
        .f("own_far", v.own_far)
        .f("buildings", v.buildings)
        .f("deposits", v.deposits)
        .f("hoppers", v.hoppers);
    return out;
}

}  // namespace vesk
