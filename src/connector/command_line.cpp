/*
 * Turns one line of JSON from a module into a list of game commands. parse_commands decodes the
 * line and passes each element of its "commands" array to parse_one, which chooses by "op" and
 * appends to one shared vector, so commands keep the order of the line. Most operations replace a
 * missing or mistyped argument with a default, while unknown names are logged and skipped. The
 * hopper operations are stricter: parse_lonlat_args returns either a command or a refusal text,
 * and parse_one logs the refusal. No state is kept between calls.
 */
#include "connector/command_line.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/log.h"
#include "files/json_read.h"

namespace vesk::connector {
namespace {

// Upper limit on the commands a single "produce" element can expand into, since each unit becomes
// a command of its own.
constexpr uint64_t MAX_PRODUCE = 16;

// The buttons a module may press: menus, HUD toggles, the classic build buttons and the
// network lobby. Cockpit, save and model-picker controls stay with the local player.
constexpr std::array<std::string_view, 74> PRESSABLE = {
    "MenuPlay", "MenuExit", "MenuOpen", "GameResume", "GameQuit", "GameQuitYes", "GameQuitNo",
    "FollowToggle", "FirstPersonToggle", "FpFire", "FpExit", "HudToggle", "StatusBubblesToggle",
    "BuildingBarsToggle", "BuildMainBase", "BuildReactor", "BuildExtractor", "BuildFabricator",
    "BuildTessFactory", "BuildWarehouse", "BuildLandingPad", "BuildFuelPlant", "Demolish",
    "OrderTessarin", "WorkshopToggle", "WorkshopWorkerAdd", "WorkshopWorkerSub",
    "SettingsPanInertiaDown", "SettingsPanInertiaUp", "SettingsTabControls", "ExtractorWorkerAdd",
    "ExtractorWorkerSub", "ClearSelect", "FactoryRallySet", "FactoryRallyClear", "MenuSettings",
    "SettingsBack", "SettingsQualityLegacy", "SettingsQualityPack", "SettingsVsync",
    "SettingsShadowsOff", "SettingsShadowsBlobs", "SettingsShadowsFull", "SettingsGrantAccess",
    "SettingsPack0", "SettingsPack1", "SettingsPack2", "SettingsPack3", "SettingsPack4",
    "SettingsTabGeneral", "SettingsTabAudio", "SettingsTabExperimental", "SettingsTiltBuildings",
    "SettingsLongpressDown", "SettingsLongpressUp", "SettingsVolMusicDown", "SettingsVolMusicUp",
    "SettingsVolWindDown", "SettingsVolWindUp", "SettingsVolStepsDown", "SettingsVolStepsUp",
    "SettingsVolFxDown", "SettingsVolFxUp", "MenuNet", "NetBack", "NetServer0", "NetHost",
    "NetRefresh", "NetJoin0", "NetJoin1", "NetJoin2", "NetJoin3", "NetJoin4", "ReconnectWait",
};

log::Target& logger() { return log::target("vesk::connector"); }

// The unsigned test comes first because is_number_integer is also true for unsigned values, and
// reading one above the int64 range as signed would make it look negative. The second branch
// serves values stored as signed, which can still be zero or more. -1, 2.0 and "2" all give none.
std::optional<uint64_t> non_negative_integer(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
    return std::nullopt;
}

// Returns a pointer into `o`, valid only while that document lives unchanged. Null means that `o`
// is no object or lacks the key; a key whose value is JSON null still gives a pointer, so callers
// check the type as well.
const nlohmann::json* member(const nlohmann::json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    const auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

// A missing key and a value of another type look the same to the caller: "12" in quotes gives
// none, just like no value.
std::optional<double> number_at(const nlohmann::json& o, const char* key) {
    const auto* v = member(o, key);
    return v ? json_number(*v) : std::nullopt;
}

// An empty result stands for both a missing and a non-string value. Callers pass it on to a name
// lookup, which then reports the unknown name as empty.
std::string text_at(const nlohmann::json& o, const char* key) {
    const auto* v = member(o, key);
    return v && v->is_string() ? v->get<std::string>() : std::string{};
}

// Each coordinate falls back to 0 on its own, so {"op":"move"} still produces a Move, to longitude
// 0 and latitude 0.
DVec3 lonlat_target(const nlohmann::json& o) {
    return direction_of_lonlat(number_at(o, "lon").value_or(0.0), number_at(o, "lat").value_or(0.0));
}

// Appends no command, one, or several for "produce". An element that is not an object, or whose op
// is not a string, ends up with an empty op and is reported in the last branch.
void parse_one(const nlohmann::json& e, std::vector<Command>& out) {
    const auto* op_value = member(e, "op");
    const std::string op = op_value && op_value->is_string() ? op_value->get<std::string>() : std::string{};
    if (op == "move") {
        out.emplace_back(cmd::Move{lonlat_target(e)});
    } else if (op == "build") {
        const std::string name = text_at(e, "kind");
        // This lookup also turns down the three propellant kinds, so "Sabatier" gets the same
        // warning as a misspelt name.
        const auto kind = building_kind_from_name(name);
        if (!kind) {
            logger().warn("CONNECT/1: неизвестный вид здания «{}»", name);
            return;
        }
        out.emplace_back(cmd::BuildAt{0, *kind, lonlat_target(e)});
    } else if (op == "press") {
        const std::string name = text_at(e, "id");
        // The list is consulted before the enum, so a real control that is not in it, such as
        // BuildSabatier, is reported exactly like a name that does not exist. No kind in the list
        // carries an index, which is why the button is built from the kind alone.
        const bool allowed = std::find(PRESSABLE.begin(), PRESSABLE.end(), name) != PRESSABLE.end();
        const auto kind = allowed ? ui_button_kind_from_name(name) : std::nullopt;
        if (!kind) {
            logger().warn("CONNECT/1: неизвестная кнопка «{}»", name);
            return;
        }
        out.emplace_back(cmd::UiPress{UiButton{*kind}});
    } else if (op == "select") {
        const auto* ids = member(e, "ids");
        // A missing "ids" is treated like an empty array: the Select is still sent, with no ids in
        // it.
        out.emplace_back(cmd::Select{ids ? json_ids(*ids) : std::vector<uint32_t>{}, false});
    } else if (op == "stance") {
        const auto* f = member(e, "faction");
        const auto* a = member(e, "aggressive");
        const auto faction = f ? non_negative_integer(*f) : std::nullopt;
        // Only the low 8 bits of the faction are kept, so 257 arrives as 1. Without a usable
        // number the faction is 1, and without a boolean the stance is aggressive.
        out.emplace_back(cmd::FactionStance{faction ? static_cast<uint8_t>(*faction & 0xFF) : uint8_t{1},
                                            a && a->is_boolean() ? a->get<bool>() : true});
    } else if (op == "gather") {
        const auto* d = member(e, "deposit");
        out.emplace_back(cmd::Gather{0, {}, d ? non_negative_integer(*d).value_or(0) : 0});
    } else if (op == "produce") {
        const auto* c = member(e, "count");
        const auto count = c ? non_negative_integer(*c) : std::nullopt;
        // A count of 0 becomes 1 and 40 becomes 16; a missing, negative or fractional count also
        // gives 1.
        const uint64_t n = count ? std::clamp<uint64_t>(*count, 1, MAX_PRODUCE) : 1;
        for (uint64_t i = 0; i < n; ++i)
            out.emplace_back(cmd::QueueTessarin{0, DVec3{0.0, 0.0, 0.0}, DVec3{0.0, 0.0, 0.0}});
    } else if (op == "demolish") {
        out.emplace_back(cmd::DemolishAt{0, lonlat_target(e)});
    } else if (op == "hopper_board" || op == "hopper_launch" || op == "hopper_unload") {
        // The op is already one of the three names, so the NotHopperOp result cannot occur here
        // and needs no branch.
        auto r = parse_lonlat_args(op, e);
        if (auto* c = std::get_if<Command>(&r))
            out.push_back(std::move(*c));
        else if (const auto* refusal = std::get_if<Refusal>(&r))
            logger().warn("CONNECT/1: отклонён {}: {}", op, refusal->text);
    } else {
        logger().warn("CONNECT/1: неизвестный op «{}»", op);
    }
}

}  // namespace

// Unsigned is tested before integer for the same reason as in non_negative_integer: a value of
// 2^63 or more would otherwise come out negative. Integers beyond 2^53 may be rounded by the
// conversion to double.
std::optional<double> json_number(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<int64_t>());
    if (v.is_number_float()) return v.get<double>();
    return std::nullopt;
}

std::vector<uint32_t> json_ids(const nlohmann::json& array) {
    std::vector<uint32_t> ids;
    if (!array.is_array()) return ids;
    // Order and duplicates are kept. For example, [3, -1, "7", 4294967297] gives 3 and 1, the last
    // one through the 32-bit mask.
    for (const auto& v : array)
        if (const auto n = non_negative_integer(v)) ids.push_back(static_cast<uint32_t>(*n & 0xFFFFFFFFu));
    return ids;
}

std::optional<BuildingKind> any_building_kind_from_name(std::string_view name) {
    for (const BuildingKind kind : ALL_BUILDING_KINDS)
        if (debug_name(kind) == name) return kind;
    return std::nullopt;
}

std::optional<BuildingKind> building_kind_from_name(std::string_view name) {
    const auto kind = any_building_kind_from_name(name);
    // Filters the result of the full lookup, so a new building kind becomes available by name
    // unless it is added to this exclusion.
    if (!kind || *kind == BuildingKind::Compressor || *kind == BuildingKind::Electrolyzer ||
        *kind == BuildingKind::Sabatier)
        return std::nullopt;
    return kind;
}

HopperArgs parse_lonlat_args(std::string_view op, const nlohmann::json& args) {
    if (op == "hopper_board") {
        const auto* p = member(args, "pad_idx");
        const auto pad = p ? non_negative_integer(*p) : std::nullopt;
        // Pad 0 is valid; a missing, negative, fractional or quoted index is refused instead of
        // defaulting to 0.
        if (!pad) return Refusal{"нужен целый pad_idx"};
        return Command{cmd::HopperBoard{0, *pad, {}}};
    }
    if (op == "hopper_launch") {
        const auto lon = number_at(args, "lon");
        if (!lon) return Refusal{"нужен lon в градусах"};
        const auto lat = number_at(args, "lat");
        if (!lat) return Refusal{"нужен lat в градусах"};
        // The finiteness test is needed on its own, because a NaN compares false with 180 and
        // would pass the range test. Exactly 180 and -180 are accepted.
        if (!std::isfinite(*lon) || std::abs(*lon) > 180.0)
            return Refusal{"lon должен быть конечным числом от -180 до 180"};
        if (!std::isfinite(*lat) || std::abs(*lat) > 90.0)
            return Refusal{"lat должен быть конечным числом от -90 до 90"};
        return Command{cmd::HopperLaunch{0, direction_of_lonlat(*lon, *lat)}};
    }
    if (op == "hopper_unload") return Command{cmd::HopperUnload{0}};
    return NotHopperOp{};
}

std::vector<Command> parse_commands(std::string_view line) {
    std::vector<Command> out;
    auto doc = files::parse_json(line);
    if (!doc) {
        logger().warn("CONNECT/1: битый JSON от модуля");
        return out;
    }
    const auto* commands = member(*doc, "commands");
    // Valid JSON without a "commands" array yields no commands and no warning, unlike a line that
    // cannot be parsed.
    if (!commands || !commands->is_array()) return out;
    for (const auto& e : *commands) parse_one(e, out);
    return out;
}

}  // namespace vesk::connector
