/*
 * Turns loosely shaped JSON into typed probes, where a missing or wrongly typed value becomes an
 * empty result instead of an exception. The small readers accept a null pointer, so a lookup can
 * be passed straight into a conversion and one check at the end covers both. The building finders
 * share one path: take the own-buildings list, pick the first entry of a kind, then convert its
 * fields. Pointers and spans handed out refer into the caller's JSON, which must outlive them and
 * stay unchanged.
 */
#include "demo_gates/state_probes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

std::optional<float> narrowed(const Json* v) {
    if (auto d = number_of(v)) return static_cast<float>(*d);
    return std::nullopt;
}

// Works from the straight chord, not the dot product: for an angle near 1e-9 the cosine rounds to
// 1 in a double and the difference would vanish, yet same_as compares headings at that scale.
double chord_angle(const Vec3& a, const Vec3& b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return arc_of_chord(std::sqrt(dx * dx + dy * dy + dz * dz));
}

std::span<const Json> own_buildings(const Json& state) {
    const Json* list = field(state, "own_buildings");
    if (!list || !list->is_array()) return {};
    // get_ref gives a reference, so the span views the state's own array without a copy. A missing
    // or non-array list becomes an empty span, which the search treats as nothing found.
    return std::span<const Json>(list->get_ref<const Json::array_t&>());
}

const Json* first_of_kind(std::span<const Json> entries, std::string_view kind) {
    for (const Json& e : entries) {
        // Entries without a text kind are skipped, so one malformed entry does not hide a later
        // good one.
        const Json* k = field(e, "kind");
        if (k && k->is_string() && k->get_ref<const std::string&>() == kind) return &e;
    }
    return nullptr;
}

}  // namespace

const Json* field(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    // A key that holds JSON null still gives a pointer; the converters then reject it by type.
    return it == obj.end() ? nullptr : &*it;
}

std::optional<double> number_of(const Json* v) {
    if (!v) return std::nullopt;
    // Must come before the integer test, which is also true for unsigned values: 2^63 read as
    // int64_t would turn negative.
    if (v->is_number_unsigned()) return static_cast<double>(v->get<uint64_t>());
    if (v->is_number_integer()) return static_cast<double>(v->get<int64_t>());
    if (v->is_number_float()) return v->get<double>();
    return std::nullopt;
}

std::optional<uint64_t> unsigned_of(const Json* v) {
    if (v && v->is_number_unsigned()) return v->get<uint64_t>();
    // The reader keeps small non-negative integers as unsigned; a signed one that is not negative still counts.
    if (v && v->is_number_integer() && v->get<int64_t>() >= 0) return static_cast<uint64_t>(v->get<int64_t>());
    return std::nullopt;
}

std::optional<Vec3> json_unit_vector(const Json& v) {
    if (!v.is_array() || v.size() < 3) return std::nullopt;
    const auto x = number_of(&v[0]), y = number_of(&v[1]), z = number_of(&v[2]);
    if (!x || !y || !z) return std::nullopt;
    // Elements past the third are ignored. For [3, 0, 4] the length is 5, the factor 0.2 and the
    // result (0.6, 0, 0.8).
    const double inv = 1.0 / std::sqrt(*x * *x + *y * *y + *z * *z);
    return Vec3{*x * inv, *y * inv, *z * inv};
}

double ground_distance_m(const Vec3& a, const Vec3& b) { return chord_angle(a, b) * PLANET_RADIUS_M; }

std::variant<double, std::string> state_field(const Json& state, std::string_view key) {
    // Tests for presence, not value, so a stored 0 is returned as a number and not as the message.
    if (auto v = number_of(field(state, key))) return *v;
    return fmt::format("Query::State не вернул {}", key);
}

std::optional<HopperProbe> HopperProbe::from_state(const Json& state) {
    const Json* list = field(state, "hoppers");
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    const Json& h = list->front();
    if (!h.is_object()) return std::nullopt;
    HopperProbe p;
    // Stored without a check, since a hopper may have no pad; the fields below are all required.
    p.pad_idx = unsigned_of(field(h, "pad_idx"));
    const Json* normal = field(h, "normal");
    const Json* heading = field(h, "heading");
    const auto n = normal ? json_unit_vector(*normal) : std::nullopt;
    const auto hd = heading ? json_unit_vector(*heading) : std::nullopt;
    const auto alt = number_of(field(h, "alt_m"));
    const auto fuel = narrowed(field(h, "fuel_kg"));
    const auto passengers = unsigned_of(field(h, "passengers"));
    const auto eta = narrowed(field(h, "eta_s"));
    const auto pitch = narrowed(field(h, "pitch"));
    const auto throttle = narrowed(field(h, "throttle"));
    const auto speed = narrowed(field(h, "speed_mps"));
    const auto vspeed = narrowed(field(h, "vspeed_mps"));
    const auto faction = unsigned_of(field(h, "faction"));
    const auto st = unsigned_of(field(h, "state"));
    // All or nothing: the probe is filled in after this check, so a caller never gets one with
    // default values standing in for unread fields.
    if (!n || !hd || !alt || !fuel || !passengers || !eta || !pitch || !throttle || !speed || !vspeed || !faction || !st)
        return std::nullopt;
    p.normal = *n;
    p.heading = *hd;
    p.alt_m = *alt;
    p.fuel_kg = *fuel;
    p.passengers = static_cast<uint32_t>(*passengers);
    p.eta_s = *eta;
    p.pitch = *pitch;
    p.throttle = *throttle;
    p.speed_mps = *speed;
    p.vspeed_mps = *vspeed;
    p.faction = static_cast<uint8_t>(*faction);
    p.state = static_cast<uint8_t>(*st);
    return p;
}

bool HopperProbe::same_as(const HopperProbe& a, const HopperProbe& b) {
    constexpr float CM = 0.01f;
    constexpr float FINE = 1e-4f;
    // The tests are written as "not below the limit" so that a NaN difference, for which every
    // comparison is false, counts as a mismatch. The limit here is 1 cm on the ground, about 3e-9
    // radians at the planet's radius.
    if (!(ground_distance_m(a.normal, b.normal) < 0.01)) return false;
    if (!(std::abs(a.alt_m - b.alt_m) < 0.01)) return false;
    if (a.state != b.state) return false;
    if (!(std::abs(a.fuel_kg - b.fuel_kg) < CM)) return false;
    if (a.passengers != b.passengers) return false;
    if (!(std::abs(a.eta_s - b.eta_s) < CM)) return false;
    if (!(chord_angle(a.heading, b.heading) < 1e-9)) return false;
    if (!(std::abs(a.pitch - b.pitch) < FINE)) return false;
    if (!(std::abs(a.throttle - b.throttle) < FINE)) return false;
    if (!(std::abs(a.speed_mps - b.speed_mps) < CM)) return false;
    return std::abs(a.vspeed_mps - b.vspeed_mps) < CM;
}

std::optional<OwnBuilding> find_own_building(const Json& state, std::string_view kind) {
    const Json* e = first_of_kind(own_buildings(state), kind);
    if (!e) return std::nullopt;
    const auto idx = unsigned_of(field(*e, "idx"));
    const Json* normal = field(*e, "normal");
    const auto n = normal ? json_unit_vector(*normal) : std::nullopt;
    const auto store = narrowed(field(*e, "store"));
    // An entry lacking one of these gives none as a whole, the same answer as no such building.
    if (!idx || !n || !store) return std::nullopt;
    return OwnBuilding{*idx, *n, *store};
}

std::optional<PortProbe> find_port_probe(const Json& state, std::string_view kind) {
    const Json* e = first_of_kind(own_buildings(state), kind);
    if (!e) return std::nullopt;
    const Json* normal = field(*e, "normal");
    const auto n = normal ? json_unit_vector(*normal) : std::nullopt;
    const auto store = narrowed(field(*e, "store"));
    const auto a = narrowed(field(*e, "feed_a"));
    const auto b = narrowed(field(*e, "feed_b"));
    // Both feeds are required here, while idx is not read, so an entry can satisfy this finder and
    // fail find_own_building, or the reverse.
    if (!n || !store || !a || !b) return std::nullopt;
    return PortProbe{*n, *store, *a, *b};
}

std::optional<uint64_t> find_building_idx(const Json& state) {
    const Json* e = first_of_kind(own_buildings(state), "LandingPad");
    if (!e) return std::nullopt;
    return unsigned_of(field(*e, "idx"));
}

const Json* find_landing_pad_entry(std::span<const Json> entries) { return first_of_kind(entries, "LandingPad"); }

std::variant<Vec3, std::string> normal_of_kind(std::span<const Json> entries, std::string_view kind) {
    const Json* e = first_of_kind(entries, kind);
    // Three separate messages tell a vanished building from an entry without a position and from a
    // position that cannot be read.
    if (!e) return fmt::format("после проверки состава потерян {}", kind);
    const Json* normal = field(*e, "normal");
    if (!normal) return fmt::format("{} без normal", kind);
    if (auto n = json_unit_vector(*normal)) return *n;
    return fmt::format("не разобрана normal {}", kind);
}

bool pad_buttons_hidden(std::string_view ui_list_text) {
    // A plain substring search: a longer identifier containing one of these names also counts as
    // shown.
    for (std::string_view id : {"PadBoard", "PadFly", "PadUnload", "PadCockpit"})
        if (ui_list_text.find(id) != std::string_view::npos) return false;
    return true;
}

bool shot_files_exist(const std::string& path) {
    // With the error code a file system error reads as "does not exist" instead of throwing. For
    // "a.png" the second file is "a.png.json".
    std::error_code ec;
    return std::filesystem::exists(path, ec) && std::filesystem::exists(fmt::format("{}.json", path), ec);
}

}  // namespace vesk::demo_gates
