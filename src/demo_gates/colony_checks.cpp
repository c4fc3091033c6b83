/*
 * Judges from one JSON state answer whether the player's colony stands. Both checks start with
 * read_common, which pulls out the tick, the unit count and the building list, and then sort what
 * they find into three answers: NotYet when units, buildings or operational flags are still short,
 * Failed with a message, or a filled report. The NotYet tests come before the power and stock
 * tests, so a colony still under construction is not failed for a grid that is not running yet.
 * Nothing is kept between calls.
 */
#include "demo_gates/colony_checks.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/numeric.h"

namespace vesk::demo_gates {
namespace {

// The least number of buildings of one kind, for the finished colony and for the stage before the
// pad.
struct Need {
    std::string_view kind;
    size_t full;
    size_t before_pad;  // 0 for the pad: none allowed there, checked apart
};

// Column full adds up to 9 buildings and column before_pad to 1+2+1+1+1+1+0+1 = 8. The second sum
// must stay equal to BUILDINGS_BEFORE_PAD: were it larger, a list long enough to satisfy the table
// would then fail the exact count in check_buildpad_colony.
constexpr std::array<Need, 8> COMPOSITION = {{
    {"MainBase", 1, 1}, {"Reactor", 2, 2}, {"Extractor", 1, 1}, {"Fabricator", 1, 1},
    {"TessFactory", 1, 1}, {"Warehouse", 1, 1}, {"LandingPad", 1, 0}, {"FuelPlant", 1, 1},
}};
constexpr size_t BUILDINGS_BEFORE_PAD = 8;

// An entry with no kind, or with a kind that is not text, matches nothing and so adds to no count.
bool is_kind(const Json& e, std::string_view kind) {
    const Json* k = field(e, "kind");
    return k && k->is_string() && k->get_ref<const std::string&>() == kind;
}

// Tests minimums only: one Reactor gives 1 < 2 and is short, while a third Reactor does no harm.
// An empty list is short in both modes.
bool composition_short(std::span<const Json> entries, bool before_pad) {
    for (const Need& n : COMPOSITION) {
        const size_t least = before_pad ? n.before_pad : n.full;
        if (least == 0) continue;
        size_t count = 0;
        for (const Json& e : entries) count += is_kind(e, n.kind) ? 1 : 0;
        if (count < least) return true;
    }
    return false;
}

// Strict reading: a missing key, null or the number 1 counts as false, so an incomplete entry
// cannot pass for a ready one.
bool colony_checks_is_true(const Json& e, std::string_view key) {
    const Json* v = field(e, key);
    return v && v->is_boolean() && v->get<bool>();
}

// An empty list yields false here, so callers must test the composition first.
bool any_not_operational(std::span<const Json> entries) {
    for (const Json& e : entries)
        if (!e.is_object() || !colony_checks_is_true(e, "operational")) return true;
    return false;
}

// The first building that is not powered and enabled, named in the debug form of an optional text.
std::optional<std::string> unpowered_message(std::span<const Json> entries) {
    for (const Json& e : entries) {
        // An entry that is not an object falls through and is reported as unpowered. A Reactor
        // appears in the message as Some("Reactor"), an entry without a text kind as None.
        if (e.is_object() && colony_checks_is_true(e, "powered") && colony_checks_is_true(e, "enabled")) continue;
        const Json* k = field(e, "kind");
        const std::string name = (k && k->is_string()) ? fmt::format("Some(\"{}\")", k->get_ref<const std::string&>()) : "None";
        return fmt::format("готовое здание {} не запитано или выключено", name);
    }
    return std::nullopt;
}

// Narrows before comparing, so the test agrees with the float stored in the report: 1e-60 becomes
// 0.0f and is not positive. NaN is not positive either.
bool positive(double v) { return static_cast<float>(v) > 0.0f; }

std::string balance_message(double v) {
    return fmt::format("энергобаланс не положительный: {}", shortest(static_cast<float>(v)));
}

struct Common {
    uint64_t tick = 0;
    uint64_t alive_own = 0;
    std::span<const Json> entries;
};

// Reports the first absent field in the order tick, alive_own, own_buildings. An absent field is a
// failure, not a reason to wait.
std::variant<Common, Failed> read_common(const Json& state) {
    Common c;
    const auto tick = unsigned_of(field(state, "tick"));
    if (!tick) return Failed{"Query::State не вернул tick"};
    const auto alive = unsigned_of(field(state, "alive_own"));
    if (!alive) return Failed{"Query::State не вернул alive_own"};
    const Json* list = field(state, "own_buildings");
    if (!list || !list->is_array()) return Failed{"Query::State не вернул own_buildings"};
    c.tick = *tick;
    c.alive_own = *alive;
    // The span points into the array inside state and copies nothing, so state must outlive the
    // Common made from it.
    c.entries = std::span<const Json>(list->get_ref<const Json::array_t&>());
    return c;
}

}  // namespace

ColonyOutcome<FullColonyReport> check_full_colony(const Json& state) {
    const auto common = read_common(state);
    if (const auto* f = std::get_if<Failed>(&common)) return *f;
    const Common& c = std::get<Common>(common);
    // 39 living units still mean waiting, 40 are enough.
    if (c.alive_own < COLONY_UNITS || composition_short(c.entries, false)) return NotYet{};
    if (any_not_operational(c.entries)) return NotYet{};
    // From here on the buildings are finished, so a missing supply is final: the caller gets
    // Failed instead of being told to ask again.
    if (auto m = unpowered_message(c.entries)) return Failed{*m};
    const auto balance = number_of(field(state, "power_balance"));
    if (!balance) return Failed{"Query::State не вернул power_balance"};
    if (!positive(*balance)) return Failed{balance_message(*balance)};
    const auto water = number_of(field(state, "water"));
    if (!water) return Failed{"Query::State не вернул water"};
    if (!positive(*water)) return Failed{"на складе нет воды для FuelPlant"};
    const Json* pad = find_landing_pad_entry(c.entries);
    if (!pad) return Failed{"после проверки состава потерян LandingPad"};
    const auto pad_normal = normal_of_kind(c.entries, "LandingPad");
    const auto plant_normal = normal_of_kind(c.entries, "FuelPlant");
    // The plant's absence is reported before the pad's normal is read.
    if (std::holds_alternative<std::string>(plant_normal) &&
        std::get<std::string>(plant_normal) == "после проверки состава потерян FuelPlant")
        return Failed{std::get<std::string>(plant_normal)};
    // Any other complaint about the plant's normal comes after the pad's, so the pad's message
    // wins when both are unusable. Past these two lines both variants hold a Vec3, which the
    // std::get calls below rely on.
    if (const auto* m = std::get_if<std::string>(&pad_normal)) return Failed{*m};
    if (const auto* m = std::get_if<std::string>(&plant_normal)) return Failed{*m};
    const Vec3 pad_n = std::get<Vec3>(pad_normal);
    const double apart = ground_distance_m(pad_n, std::get<Vec3>(plant_normal));
    // The limit itself passes: 100.0 m is accepted, 100.1 m is not.
    if (apart > PAD_PLANT_MAX_M) return Failed{fmt::format("FuelPlant слишком далеко от пада: {:.1f} м", apart)};
    const auto hopper = HopperProbe::from_state(state);
    if (!hopper) return Failed{"нет хоппера на готовом паде"};
    // Only state 0 is accepted. Writing the fuel test as a negated comparison rejects NaN as well
    // as zero and negative amounts.
    if (hopper->state != 0 || !(hopper->fuel_kg > 0.0f))
        return Failed{fmt::format("хоппер не готов на паде: state={}, fuel={:.1f}", hopper->state, hopper->fuel_kg)};
    const auto pad_idx = unsigned_of(field(*pad, "idx"));
    if (!pad_idx) return Failed{"LandingPad без BUS-индекса"};

    // The colony centre is the mean direction of the building normals: (1,0,0) and (0,1,0) add up
    // to (1,1,0), which scales to about (0.707, 0.707, 0). Entries without a usable normal are
    // left out.
    Vec3 sum{0.0, 0.0, 0.0};
    for (const Json& e : c.entries) {
        const Json* n = field(e, "normal");
        const auto u = n ? json_unit_vector(*n) : std::nullopt;
        if (!u) continue;
        for (int i = 0; i < 3; ++i) sum[i] += (*u)[i];
    }
    // If no normal was usable, or they cancel out, the length is 0 and inv becomes infinite; the
    // pad's normal then stands in for the centre.
    const double inv = 1.0 / std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    const Vec3 centre = (std::isfinite(inv) && inv > 0.0) ? Vec3{sum[0] * inv, sum[1] * inv, sum[2] * inv} : pad_n;

    FullColonyReport r;
    r.hopper = *hopper;
    r.tick = c.tick;
    r.alive_own = c.alive_own;
    r.pad_idx = *pad_idx;
    r.pad_normal = pad_n;
    r.colony_centre = centre;
    r.power_balance = static_cast<float>(*balance);
    r.water = static_cast<float>(*water);
    return r;
}

ColonyOutcome<PadColonyReport> check_buildpad_colony(const Json& state) {
    const auto common = read_common(state);
    if (const auto* f = std::get_if<Failed>(&common)) return *f;
    const Common& c = std::get<Common>(common);
    // Comes before any waiting: a pad that already exists cannot be cured by a later frame, so it
    // fails even while units are still missing.
    for (const Json& e : c.entries)
        if (is_kind(e, "LandingPad")) return Failed{"пад уже существует до нажатия BuildLandingPad"};
    if (c.alive_own < COLONY_UNITS || c.entries.size() < BUILDINGS_BEFORE_PAD) return NotYet{};
    if (composition_short(c.entries, true)) return NotYet{};
    if (any_not_operational(c.entries)) return NotYet{};
    // Smaller lists have already returned NotYet, so this catches extras, such as a second
    // Warehouse making 9. The message spells out the 8 itself and must change along with the
    // constant.
    if (c.entries.size() != BUILDINGS_BEFORE_PAD)
        return Failed{fmt::format("до постройки пада ожидалось ровно 8 зданий, получено {}", c.entries.size())};
    if (auto m = unpowered_message(c.entries)) return Failed{*m};
    double amounts[4] = {};
    // The order fixes the indices used below: 0 power, 1 water, 2 metal, 3 regolith. The first two
    // must be positive; metal and regolith only have to be readable.
    constexpr std::string_view KEYS[4] = {"power_balance", "water", "metal", "regolith"};
    for (int i = 0; i < 4; ++i) {
        auto v = state_field(state, KEYS[i]);
        if (auto* m = std::get_if<std::string>(&v)) return Failed{*m};
        amounts[i] = std::get<double>(v);
    }
    if (!positive(amounts[0])) return Failed{balance_message(amounts[0])};
    if (!positive(amounts[1])) return Failed{"на складе нет воды для FuelPlant"};
    const auto hq = normal_of_kind(c.entries, "MainBase");
    if (const auto* m = std::get_if<std::string>(&hq)) return Failed{*m};
    const auto plant = normal_of_kind(c.entries, "FuelPlant");
    if (const auto* m = std::get_if<std::string>(&plant)) return Failed{*m};
    PadColonyReport r;
    r.tick = c.tick;
    r.alive_own = c.alive_own;
    r.hq_normal = std::get<Vec3>(hq);
    r.plant_normal = std::get<Vec3>(plant);
    r.power_balance = static_cast<float>(amounts[0]);
    r.water = static_cast<float>(amounts[1]);
    r.metal = static_cast<float>(amounts[2]);
    r.regolith = static_cast<float>(amounts[3]);
    return r;
}

}  // namespace vesk::demo_gates
