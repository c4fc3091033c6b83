#pragma once
// Typed observations read from the state and interface-list JSON the gates get from the bus.
// Pure functions of their inputs; absence is never an error here, the gates decide.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace vesk::demo_gates {

using Json = nlohmann::json;
using Vec3 = std::array<double, 3>;

inline constexpr double PLANET_RADIUS_M = 3389500.0;

// The key's value when the object has it; none for a non-object or a missing key.
const Json* field(const Json& obj, std::string_view key);
// Any JSON number as f64.
std::optional<double> number_of(const Json* v);
// A JSON number held as a non-negative integer (not a float, even 3.0).
std::optional<uint64_t> unsigned_of(const Json* v);
// An array of at least three numbers, scaled to unit length (a zero vector gives non-finite parts).
std::optional<Vec3> json_unit_vector(const Json& v);
// The ground distance between two unit vectors, in metres on the planet.
double ground_distance_m(const Vec3& a, const Vec3& b);

// The number under the key; else the message "Query::State не вернул {key}".
std::variant<double, std::string> state_field(const Json& state, std::string_view key);

struct HopperProbe {
    std::optional<uint64_t> pad_idx;
    Vec3 normal{};
    Vec3 heading{};
    double alt_m = 0.0;
    float fuel_kg = 0.0f;
    uint32_t passengers = 0;
    float eta_s = 0.0f;
    float pitch = 0.0f;
    float throttle = 0.0f;
    float speed_mps = 0.0f;
    float vspeed_mps = 0.0f;
    uint8_t faction = 0;
    uint8_t state = 0;  // 0 Parked, 1 AutoFlight, 2 OffPad, 3 ManualFlight

    // The first hopper of the state; none when any field but `pad_idx` is missing or of the wrong kind.
    static std::optional<HopperProbe> from_state(const Json& state);
    // Two observations of one hopper state (faction and pad are not compared).
    static bool same_as(const HopperProbe& a, const HopperProbe& b);
};

struct PortProbe {
    Vec3 normal{};
    float store = 0.0f;
    float feed_a = 0.0f;
    float feed_b = 0.0f;
};

struct OwnBuilding {
    uint64_t idx = 0;
    Vec3 normal{};
    float store = 0.0f;
};

// The first own building of the kind; later ones of that kind are never tried.
std::optional<OwnBuilding> find_own_building(const Json& state, std::string_view kind);
std::optional<PortProbe> find_port_probe(const Json& state, std::string_view kind);
// The bus index of the first own LandingPad.
std::optional<uint64_t> find_building_idx(const Json& state);
const Json* find_landing_pad_entry(std::span<const Json> entries);
// The unit position of the first entry of the kind, or the message naming what is wrong.
std::variant<Vec3, std::string> normal_of_kind(std::span<const Json> entries, std::string_view kind);
// True unless the interface list's text shows any of the hopper pad controls.
bool pad_buttons_hidden(std::string_view ui_list_text);
// Both the picture and its ".json" description exist.
bool shot_files_exist(const std::string& path);

}  // namespace vesk::demo_gates
