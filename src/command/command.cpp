/*
 * Turns commands and their origins into readable text. debug_text visits the variant, opens a
 * Fields writer with the alternative's name and calls the matching fields overload, which hands
 * each member to put; put picks the written form from the member's type at compile time.
 * Everything is appended to one string, and the closing brace comes from the writer's destructor,
 * so the text is complete only once the writer is gone. A separate table built from the variant
 * itself maps tags to names.
 */
#include "command/command.h"

#include <array>
#include <cstdio>
#include <type_traits>

#include "command/origin.h"
#include "core/debug_text.h"
#include "core/numeric.h"

namespace vesk {

namespace {

// std::is_same cannot match a template with open arguments, so these traits use partial
// specialisation to let put recognise containers whatever they hold.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};

void put_quoted(std::string& out, std::string_view s) { put_debug_quoted(out, s); }

// Declared early because put and put_elements call each other. For an element such as a double,
// argument-dependent lookup would not find a put declared later in this namespace.
template <class T>
void put(std::string& out, const T& v);

// Writes the elements with separators but no brackets, which the caller adds, so vectors, pairs
// and tuples can share it.
template <class... Ts>
void put_elements(std::string& out, const std::tuple<Ts...>& t) {
    std::apply(
        [&](const auto&... e) {
            // The comma fold runs left to right, so the elements keep their order and `first` is
            // cleared before the second one: 1, 2, 3 becomes "1, 2, 3" with no leading comma.
            bool first = true;
            ((out += first ? "" : ", ", first = false, put(out, e)), ...);
        },
        t);
}

// Branches that do not match T are discarded uninstantiated, so each one may use members that only
// its own type has. Nested values recurse through put until they reach a plain type.
template <class T>
void put(std::string& out, const T& v) {
    // Must come before the integral branch, since bool counts as an integral type and would print
    // as 1 or 0.
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
        out += shortest(v);
    } else if constexpr (std::is_integral_v<T>) {
        // Widened first so that u8 and i8 print as numbers, not characters.
        if constexpr (std::is_signed_v<T>)
            out += std::to_string(static_cast<long long>(v));
        else
            out += std::to_string(static_cast<unsigned long long>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        put_quoted(out, v);
    } else if constexpr (std::is_same_v<T, DVec3>) {
        // The append returns `out` itself, so the bracket is already in the string when
        // put_elements starts writing.
        put_elements(out += '[', std::tuple{v.x, v.y, v.z});
        out += ']';
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
        put_elements(out += '[', std::tuple{v.x, v.y});
        out += ']';
    } else if constexpr (std::is_same_v<T, BuildingKind> || std::is_same_v<T, DepositKind>) {
        out += debug_name(v);
    } else if constexpr (std::is_same_v<T, UiButton>) {
        out += debug_text(v);
    } else if constexpr (std::is_same_v<T, Deposit>) {
        out += "Deposit { normal: ";
        put(out, v.normal);
        out += ", radius_m: ";
        put(out, v.radius_m);
        out += ", kind: ";
        put(out, v.kind);
        out += ", max: ";
        put(out, v.max);
        out += ", amount: ";
        put(out, v.amount);
        out += ", cell: ";
        put(out, v.cell);
        out += " }";
    } else if constexpr (IsOptional<T>::value) {
        // The inner value takes its own form, so a set rally point reads "Some([0, 1, 0])".
        if (v) {
            out += "Some(";
            put(out, *v);
            out += ')';
        } else {
            out += "None";
        }
    } else if constexpr (IsPair<T>::value) {
        // The tuple holds references, so the pair's members are not copied; they stay valid for
        // the whole call. A cell of 3 and -2 prints as "(3, -2)".
        put_elements(out += '(', std::tuple<const typename T::first_type&, const typename T::second_type&>{
                                     v.first, v.second});
        out += ')';
    } else if constexpr (IsTuple<T>::value) {
        put_elements(out += '(', v);
        out += ')';
    } else if constexpr (IsVector<T>::value) {
        // An empty list prints as "[]", so the field still shows up in the text.
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            put(out, v[i]);
        }
        out += ']';
    } else {
        // The condition depends on T, so it fires only when put is instantiated for an unhandled
        // type. A new kind of command field therefore stops the build until it gets a branch
        // above.
        static_assert(!sizeof(T), "no debug form for this field type");
    }
}

// "Name { a: 1, b: 2 }", or the bare name when no field is written.
class Fields {
public:
    // Keeps a reference to the string, which must outlive the writer. The name goes out at once,
    // before it is known whether any field follows.
    Fields(std::string& out, std::string_view name) : out_(out) { out_ += name; }
    // The brace is closed only if raw opened one, which leaves a command without fields as its
    // bare name.
    ~Fields() {
        if (any_) out_ += " }";
    }
    // A copy would run the destructor twice on the same string and write a second closing brace.
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    // Returns the writer so that calls chain; fields appear in the order of the calls.
    template <class T>
    Fields& f(std::string_view name, const T& v) {
        raw(name);
        put(out_, v);
        return *this;
    }
    // Writes the field's name; the caller appends the value.
    std::string& raw(std::string_view name) {
        // The first field opens the brace and later ones add a comma: Select gives "Select { ids:
        // [4, 7], additive: true }".
        out_ += any_ ? ", " : " { ";
        any_ = true;
        out_ += name;
        out_ += ": ";
        return out_;
    }

private:
    std::string& out_;
    bool any_ = false;
};

// One overload per variant with fields; variants without fields take the generic one.
template <class C>
    requires std::is_empty_v<C>
void fields(Fields&, const C&) {}

using namespace cmd;
// The names are plain literals beside the members, so the compiler does not notice a member that
// was added to a struct but left out here. A command with fields and no overload at all does fail
// to build, because the generic one accepts only empty types.
void fields(Fields& w, const Select& c) { w.f("ids", c.ids).f("additive", c.additive); }
void fields(Fields& w, const Move& c) { w.f("target", c.target); }
void fields(Fields& w, const Attack& c) { w.f("enemy", c.enemy); }
void fields(Fields& w, const AttackBuilding& c) { w.f("building", c.building); }
void fields(Fields& w, const DeclareWar& c) { w.f("faction", c.faction); }
void fields(Fields& w, const FactionStance& c) { w.f("faction", c.faction).f("aggressive", c.aggressive); }
// Each obstacle prints as a pair, its position in brackets and then its radius: "([0, 1, 0],
// 0.5)".
void fields(Fields& w, const SetBuildings& c) { w.f("obs", c.obs); }
void fields(Fields& w, const SetBuildSites& c) { w.f("faction", c.faction).f("sites", c.sites); }
void fields(Fields& w, const SetColonyEconomy& c) {
    w.f("faction", c.faction)
        .f("e_produce", c.e_produce)
        .f("e_consume", c.e_consume)
        .f("regolith_produce", c.regolith_produce)
        .f("metal_produce", c.metal_produce)
        .f("tessarin_rate", c.tessarin_rate);
}
void fields(Fields& w, const SetFactories& c) { w.f("faction", c.faction).f("gates", c.gates); }
void fields(Fields& w, const QueueTessarin& c) { w.f("faction", c.faction).f("gate", c.gate).f("rally", c.rally); }
void fields(Fields& w, const UnqueueTessarin& c) { w.f("faction", c.faction).f("gate", c.gate); }
void fields(Fields& w, const SetExtractors& c) { w.f("faction", c.faction).f("deposits", c.deposits); }
void fields(Fields& w, const Gather& c) { w.f("faction", c.faction).f("ids", c.ids).f("deposit", c.deposit); }
void fields(Fields& w, const SetWarehouses& c) {
    w.f("faction", c.faction).f("positions", c.positions).f("capacity", c.capacity);
}
void fields(Fields& w, const SetDeposits& c) { w.f("deposits", c.deposits); }
void fields(Fields& w, const RegenDeposits& c) { w.f("focus", c.focus).f("radius_m", c.radius_m); }
// Each workshop is a tuple in the order position, enabled, wanted workers, for example "([0, 1,
// 0], true, 3)".
void fields(Fields& w, const SetWorkshops& c) { w.f("faction", c.faction).f("workshops", c.workshops); }
void fields(Fields& w, const SetEnemyAi& c) {
    w.f("gate", c.gate).f("rally", c.rally).f("base", c.base).f("enabled", c.enabled);
}
void fields(Fields& w, const SetMatchMode& c) { w.f("on", c.on); }
void fields(Fields& w, const MatchOrder& c) { w.f("faction", c.faction).f("ids", c.ids).f("target", c.target); }
void fields(Fields& w, const MatchAttack& c) { w.f("faction", c.faction).f("ids", c.ids).f("enemy", c.enemy); }
void fields(Fields& w, const MatchAttackBuilding& c) {
    w.f("faction", c.faction).f("ids", c.ids).f("building", c.building);
}
void fields(Fields& w, const GatherAt& c) {
    w.f("faction", c.faction).f("ids", c.ids).f("cell", c.cell).f("normal", c.normal);
}
void fields(Fields& w, const AiCameraLook& c) {
    w.f("faction", c.faction).f("focus", c.focus).f("altitude_m", c.altitude_m);
}
void fields(Fields& w, const GrantResources& c) {
    w.f("faction", c.faction).f("metal", c.metal).f("regolith", c.regolith).f("water", c.water);
}
void fields(Fields& w, const DebugSpawn& c) { w.f("center", c.center).f("count", c.count).f("faction", c.faction); }
void fields(Fields& w, const AvatarCtl& c) {
    w.f("id", c.id).f("fwd", c.fwd).f("strafe", c.strafe).f("turn", c.turn).f("pitch", c.pitch);
}
void fields(Fields& w, const AvatarFire& c) { w.f("id", c.id); }
void fields(Fields& w, const AvatarRelease& c) { w.f("id", c.id); }
void fields(Fields& w, const PlaceBuilding& c) {
    w.f("faction", c.faction).f("kind", c.kind).f("normal", c.normal).f("heading", c.heading);
}
void fields(Fields& w, const RemoveBuilding& c) { w.f("faction", c.faction).f("idx", c.idx); }
void fields(Fields& w, const DemolishAt& c) { w.f("faction", c.faction).f("normal", c.normal); }
void fields(Fields& w, const HopperBoard& c) { w.f("faction", c.faction).f("pad_idx", c.pad_idx).f("ids", c.ids); }
void fields(Fields& w, const HopperLaunch& c) { w.f("faction", c.faction).f("target", c.target); }
void fields(Fields& w, const HopperUnload& c) { w.f("faction", c.faction); }
void fields(Fields& w, const HopperCockpit& c) { w.f("faction", c.faction); }
void fields(Fields& w, const HopperCtl& c) {
    w.f("faction", c.faction)
        .f("turn", c.turn)
        .f("pitch", c.pitch)
        .f("roll", c.roll)
        .f("throttle", c.throttle)
        .f("rcs", c.rcs);
}
void fields(Fields& w, const HopperCockpitExit& c) { w.f("faction", c.faction); }
void fields(Fields& w, const HopperAutoLand& c) { w.f("faction", c.faction); }
// The field number is written in either case, so the log still tells which input changed. raw
// bypasses put, so the placeholder stands without quotes and the text itself is not read.
void fields(Fields& w, const LlmInput& c) {
    w.f("field", c.field);
    // Field 1 is the service address and 2 the model search; every other field number is
    // stored as the service key, which must never reach a log.
    if (c.field == 1 || c.field == 2)
        w.f("text", c.text);
    else
        w.raw("text") += "<скрыто>";
}
void fields(Fields& w, const SetBuildingEnabled& c) {
    w.f("faction", c.faction).f("idx", c.idx).f("enabled", c.enabled);
}
void fields(Fields& w, const SetBuildingCarriers& c) {
    w.f("faction", c.faction).f("idx", c.idx).f("carriers", c.carriers);
}
// A command that clears the rally point shows "rally: None" rather than leaving the field out.
void fields(Fields& w, const SetBuildingRally& c) { w.f("faction", c.faction).f("idx", c.idx).f("rally", c.rally); }
void fields(Fields& w, const CameraPanBegin& c) { w.f("ndc", c.ndc); }
void fields(Fields& w, const CameraPanDrag& c) { w.f("ndc", c.ndc); }
void fields(Fields& w, const CameraZoom& c) { w.f("factor", c.factor); }
void fields(Fields& w, const CameraFocus& c) { w.f("normal", c.normal); }
void fields(Fields& w, const CameraSetAltitude& c) { w.f("meters", c.meters); }
void fields(Fields& w, const UiPress& c) { w.f("id", c.id); }
void fields(Fields& w, const UiValue& c) { w.f("id", c.id).f("value", c.value); }
void fields(Fields& w, const SelectBuilding& c) { w.f("idx", c.idx); }
void fields(Fields& w, const SelectDeposit& c) { w.f("idx", c.idx); }
void fields(Fields& w, const BuildBegin& c) { w.f("kind", c.kind); }
void fields(Fields& w, const BuildMove& c) { w.f("ndc", c.ndc); }
void fields(Fields& w, const BuildAt& c) { w.f("faction", c.faction).f("kind", c.kind).f("normal", c.normal); }

// Expands the index pack into one name per alternative in variant order, so a position in the
// array equals the command's tag: index 2 holds "Move".
template <size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> names_of(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, Command>::name...};
}
// Built at compile time from the variant, so an appended alternative gets its entry without an
// edit here. The views point at string literals and stay valid for the whole run.
constexpr auto COMMAND_NAMES = names_of(std::make_index_sequence<COMMAND_VARIANT_COUNT>{});

}  // namespace

std::string_view command_name(size_t tag) {
    // With 60 alternatives the last valid tag is 59; 60 and above give "?".
    return tag < COMMAND_NAMES.size() ? COMMAND_NAMES[tag] : std::string_view{"?"};
}

std::string debug_text(const Command& c) {
    std::string out;
    // The writer lives inside the lambda, so its destructor has closed the brace before `out` is
    // returned. Decaying the type strips const and the reference, which is needed to reach the
    // static name.
    std::visit(
        [&](const auto& v) {
            Fields w(out, std::decay_t<decltype(v)>::name);
            fields(w, v);
        },
        c);
    return out;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind. The final return covers values outside the enum.
std::string_view debug_name(CommandOrigin::Kind k) {
    switch (k) {
        case CommandOrigin::Kind::Pc: return "Pc";
        case CommandOrigin::Kind::Mobile: return "Mobile";
        case CommandOrigin::Kind::Ai: return "Ai";
        case CommandOrigin::Kind::Remote: return "Remote";
        case CommandOrigin::Kind::Replay: return "Replay";
        case CommandOrigin::Kind::System: return "System";
    }
    return "?";
}

// Only Ai and Remote show their value, under different names: "Ai { id: 1 }" and "Remote { peer: 1
// }". The other kinds print as the bare name.
std::string debug_text(const CommandOrigin& o) {
    std::string out;
    {
        // The inner block ends the writer before the return. Otherwise the result could be taken
        // from `out` before the destructor adds the closing brace.
        Fields w(out, debug_name(o.kind));
        if (o.kind == CommandOrigin::Kind::Ai) w.f("id", o.value);
        if (o.kind == CommandOrigin::Kind::Remote) w.f("peer", o.value);
    }
    return out;
}

}  // namespace vesk
