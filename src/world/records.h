#pragma once
// The world's plain records: buildings, hoppers, deposits and the two sides' economies,
// the two enums that classify buildings and deposits, and the constant per-kind tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "geo/sphere.h"

namespace vesk {

enum class BuildingKind : uint8_t {
    MainBase = 0,
    Reactor,
    Extractor,
    Fabricator,
    TessFactory,
    Warehouse,
    LandingPad,
    FuelPlant,
    Compressor,
    Electrolyzer,
    Sabatier,
};
inline constexpr int BUILDING_KIND_COUNT = 11;
inline constexpr std::array<BuildingKind, BUILDING_KIND_COUNT> ALL_BUILDING_KINDS = {
    BuildingKind::MainBase,   BuildingKind::Reactor,    BuildingKind::Extractor,    BuildingKind::Fabricator,
    BuildingKind::TessFactory, BuildingKind::Warehouse, BuildingKind::LandingPad,   BuildingKind::FuelPlant,
    BuildingKind::Compressor, BuildingKind::Electrolyzer, BuildingKind::Sabatier};
std::string_view debug_name(BuildingKind k);
// The kind with this index, or none past the last kind.
std::optional<BuildingKind> building_kind_from_index(uint8_t index);

// Construction with its progress (0..1), or Operational. Stored as tag 1/2 and the progress.
struct BuildingState {
    enum class Tag : uint32_t { Construction = 1, Operational = 2 };
    Tag tag = Tag::Operational;
    float progress = 0.0f;  // 0 when Operational

    static BuildingState construction(float progress) { return {Tag::Construction, progress}; }
    static BuildingState operational() { return {Tag::Operational, 0.0f}; }
    bool is_operational() const { return tag == Tag::Operational; }
    bool is_construction() const { return tag == Tag::Construction; }
    bool operator==(const BuildingState&) const = default;
};

enum class DepositKind : uint8_t { Regolith = 0, Ore = 1, Ice = 2 };
std::string_view debug_name(DepositKind k);

struct BuildingSpec {
    std::array<float, 8> cost;  // slot 0 metal, slot 1 regolith
    std::string_view name;
    std::string_view label;
    std::string_view description;
    double radius_m;
    float height_m;
    float energy_supply;
    float energy_use;
    float build_time_s;
    float max_hp;
    float output_per_s;
    float store_cap;
    float metal_per_s;
    float period_s;
    uint8_t power_priority;
    BuildingKind kind;
};

const BuildingSpec& spec(BuildingKind kind);

// A docking ramp in the building's own frame: z signed distance to the side it sits on
// (positive on the facing side), x position along that side, a half width, b top height.
struct BuildingRamp {
    float x, z, a, b;
};

// The kind's ramps (empty for a Reactor).
std::pair<const BuildingRamp*, size_t> ramps(BuildingKind kind);

struct Resources {
    float metal = 0.0f;
    float regolith = 0.0f;
    float energy = 0.0f;
    float water = 0.0f;
    bool operator==(const Resources&) const = default;
};

// A candidate for Building::nearest_port: point is returned unchanged when a ramp matches.
struct PortCandidate {
    DVec3 point;
    DVec3 anchor;
    uint8_t side = 0;
    double offset = 0.0;
};

struct Building {
    std::optional<DVec3> rally;
    BuildingState state;
    DVec3 normal{0.0, 1.0, 0.0};
    DVec3 heading{0.0, 0.0, 1.0};
    float health = 0.0f;
    float store = 0.0f;
    float store2 = 0.0f;
    float feed_a = 0.0f;
    float feed_b = 0.0f;
    uint32_t carriers = 0;
    uint32_t colony_id = 0;
    uint32_t queue = 0;
    float order_progress = 0.0f;
    uint8_t powered = 1;
    uint8_t enabled = 1;
    BuildingKind kind = BuildingKind::MainBase;
    uint8_t faction = 0;

    // A fresh record of the kind: full health, powered, enabled, faction 0 (the caller sets it).
    static Building create(BuildingKind kind, const DVec3& normal, const DVec3& heading, BuildingState state);

    BuildingFrame frame() const;

    // The candidate's point and the index of the matching ramp of this kind, or none.
    std::optional<std::pair<DVec3, size_t>> nearest_port(double scale, const PortCandidate& c) const;
};

struct Deposit {
    DVec3 normal{0.0, 1.0, 0.0};
    double radius_m = 0.0;
    DepositKind kind = DepositKind::Regolith;
    float max = 0.0f;
    float amount = 0.0f;
    std::pair<int32_t, int32_t> cell{0, 0};
    bool operator==(const Deposit&) const = default;
};

enum class HopperState : uint8_t { Parked = 0, AutoFlight = 1, OffPad = 2, ManualFlight = 3, Crashed = 4 };
std::string_view debug_name(HopperState s);

inline constexpr float HOPPER_FULL_TANK_KG = 7600.0f;

struct Hopper {
    std::vector<uint32_t> passengers;
    DVec3 normal{0.0, 1.0, 0.0};
    double alt_m = 0.0;
    DVec3 flight_origin{0.0, 1.0, 0.0};
    DVec3 flight_target{0.0, 1.0, 0.0};
    double flight_elapsed_s = 0.0;
    double flight_duration_s = 0.0;
    DVec3 heading{0.0, 0.0, 1.0};
    double pitch = 0.0;
    DVec3 velocity{0.0, 0.0, 0.0};
    double roll = 0.0;
    DVec3 nose{0.0, 1.0, 0.0};
    double wreck_time_s = 0.0;
    float fuel_kg = HOPPER_FULL_TANK_KG;
    float refuel_kg_s = 0.0f;
    float throttle = 0.0f;
    float rcs = 0.0f;
    float legs = 1.0f;
    uint8_t autoland = 0;
    uint8_t faction = 0;
    HopperState state = HopperState::Parked;

    // A parked hopper standing on a pad with this normal and heading.
    static Hopper on_pad(const DVec3& pad_normal, const DVec3& pad_heading, uint8_t faction);
};

struct FactionState {
    // Lists; "derived" ones are rebuilt from the buildings by the derived-state refresh.
    std::vector<DVec3> factory_gates;
    std::vector<DVec3> factory_rallies;
    std::vector<uint8_t> factory_spread;
    std::vector<DVec3> build_sites;
    std::vector<uint8_t> build_site_ready;
    std::vector<uint64_t> extractor_deposits;
    std::vector<uint64_t> extractor_buildings;
    std::vector<DVec3> colony_centres;
    std::vector<BuildingFrame> colony_frames;
    std::vector<uint8_t> colony_kinds;
    std::vector<DVec3> workshops;
    std::vector<BuildingFrame> workshop_frames;
    std::vector<uint8_t> workshop_enabled;
    std::vector<float> workshop_cycle;
    std::vector<uint32_t> workshop_wanted;
    std::vector<float> workshop_regolith;
    std::vector<float> workshop_metal;
    std::vector<BuildingFrame> factory_frames;
    std::vector<uint32_t> colony_ids;
    std::vector<uint32_t> workshop_colonies;
    std::vector<uint32_t> factory_colonies;
    std::vector<uint32_t> extractor_colonies;
    std::vector<uint64_t> fuel_plants;
    std::vector<BuildingFrame> fuel_plant_frames;
    std::vector<uint64_t> landing_pads;
    std::vector<BuildingFrame> landing_pad_frames;
    std::vector<uint64_t> isru_plants;
    std::vector<BuildingFrame> isru_frames;

    Resources resources{250.0f, 230.0f, 50.0f, 0.0f};
    DVec3 order_gate{0.0, 1.0, 0.0};
    DVec3 order_rally{0.0, 1.0, 0.0};
    float e_produce = 0.0f;
    float e_consume = 0.0f;
    float regolith_produce = 0.0f;
    float metal_produce = 0.0f;
    float tessarin_rate = 0.0f;
    float factory_progress = 0.0f;
    uint32_t spawn_count = 0;
    uint32_t factory_queue = 0;
    float warehouse_capacity = 0.0f;
    float factory_metal = 0.0f;
    uint8_t order_spread = 0;
    uint8_t order_gate_set = 0;
    uint8_t regolith_supply = 0;

    // A new world's side whose factory orders start at its landing site.
    static FactionState at_site(const DVec3& landing_site);
};

// An obstacle circle of the world's lists: unit centre and radius as an angle (planet radii).
struct Circle {
    DVec3 centre{0.0, 1.0, 0.0};
    double radius = 0.0;
    bool operator==(const Circle&) const = default;
};

// A dock of a store, workshop or plant; the table is rebuilt, never edited.
struct Port {
    DVec3 centre{0.0, 1.0, 0.0};  // building (or colony) centre
    DVec3 axis{0.0, 0.0, 1.0};    // unit tangent at centre along which side-0 ports open
    double length = 0.0;          // metres from centre to the port end
    double lateral = 0.0;         // sideways shift of the lane in metres
    double inset = 0.0;           // metres by which the dock point lies inside the port end
    uint8_t side = 0;             // 0 load side, 1 unload side
    bool operator==(const Port&) const = default;
};

// Indices into the port table for one faction: its first port, then the end of each group.
struct PortRange {
    size_t start = 0;
    size_t colony_end = 0;
    size_t workshop_end = 0;
    size_t extractor_end = 0;
    size_t factory_end = 0;
    size_t fuel_plant_end = 0;
    size_t pad_end = 0;
    bool operator==(const PortRange&) const = default;
};

// port_ranges of the world: both factions' ranges, then the length of the table.
struct PortRanges {
    std::array<PortRange, 2> faction{};
    size_t total = 0;
    bool operator==(const PortRanges&) const = default;
};

// Side index of a faction byte: 0 for 0, 1 for anything else.
inline size_t side_index(uint8_t faction) { return faction == 0 ? 0 : 1; }

}  // namespace vesk
