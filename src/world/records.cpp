/*
 * Keeps the constant figures and docking ramps of the building kinds and fills fresh world
 * records. A kind's enum value is its row in the spec and name tables, so their order must follow
 * the enum. Building::create takes starting values from the spec, frame derives perpendicular axes
 * from the stored normal and heading, and nearest_port matches a port against the kind's ramps.
 */
#include "world/records.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace vesk {
namespace {

// Slots other than 0, 1 and 4 stay zero; only the TessFactory row passes a third argument, putting
// 20 in slot 4.
constexpr std::array<float, 8> cost(float metal, float regolith, float slot4 = 0.0f) {
    return {metal, regolith, 0.0f, 0.0f, slot4, 0.0f, 0.0f, 0.0f};
}

// clang-format off
constexpr std::array<BuildingSpec, BUILDING_KIND_COUNT> SPECS = {{
    {cost(60, 40), "Командный центр", "ШТАБ",
     "Центр колонии. Встроенный мини-реактор даёт +100 энергии и координирует город.",
     9.0, 13.0f, 100.0f, 0.0f, 12.0f, 1200.0f, 0.0f, 0.0f, 0.0f, 0.0f, 50, BuildingKind::MainBase},
    {cost(80, 120), "Ядерный реактор", "РЕАКТОР",
     "Ядерный реактор. Снабжает всю колонию энергией (+500) для работы зданий.",
     8.0, 14.2f, 500.0f, 0.0f, 12.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, BuildingKind::Reactor},
    {cost(40, 0), "Экстрактор реголита", "ДОБЫЧА",
     "Добывает реголит из залежи под собой. Ставится только на залежь.",
     7.0, 8.0f, 0.0f, 100.0f, 8.0f, 600.0f, 4.0f, 200.0f, 0.0f, 0.0f, 30, BuildingKind::Extractor},
    {cost(40, 40), "Цех", "ЦЕХ",
     "Цех. Перерабатывает реголит в металл; носильщики возят сырьё и продукцию.",
     7.0, 11.0f, 0.0f, 150.0f, 10.0f, 700.0f, 0.0f, 0.0f, 5.0f, 0.0f, 20, BuildingKind::Fabricator},
    {cost(100, 60, 20.0f), "Фабрика тессарин", "ФАБРИКА",
     "Фабрика тессарин. Из металла и энергии производит новых тессарин.",
     9.0, 13.0f, 0.0f, 200.0f, 14.0f, 900.0f, 0.0f, 0.0f, 0.0f, 60.0f, 10, BuildingKind::TessFactory},
    {cost(50, 30), "Склад-ангар", "СКЛАД",
     "Длинный склад-ангар: четыре порта погрузки и четыре порта выгрузки ресурсов.",
     11.0, 9.0f, 0.0f, 100.0f, 9.0f, 800.0f, 0.0f, 0.0f, 0.0f, 0.0f, 40, BuildingKind::Warehouse},
    {cost(60, 300), "Посадочный пад", "ПАД",
     "Плита спечённого реголита: взлёт и посадка хоппера, четыре рампы погрузки, маяк.",
     12.0, 4.0f, 0.0f, 50.0f, 18.0f, 1500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30, BuildingKind::LandingPad},
    {cost(120, 180), "Топливный завод", "ТОПЛИВО",
     "Производит метан и кислород из воды и энергии; заправляет хоппер на паде рядом.",
     10.0, 12.0f, 0.0f, 300.0f, 20.0f, 1100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 25, BuildingKind::FuelPlant},
    {cost(70, 90), "Атмосферный компрессор", "CO2",
     "Сжимает углекислоту вескианского воздуха для реактора Сабатье. Сырьё — сама атмосфера.",
     6.0, 8.0f, 0.0f, 120.0f, 14.0f, 800.0f, 0.0f, 400.0f, 0.0f, 0.0f, 24, BuildingKind::Compressor},
    {cost(90, 60), "Электролизёр воды", "H2O→H2",
     "Разлагает воду на водород и кислород: водород — Сабатье, кислород — в криозавод.",
     6.0, 7.0f, 0.0f, 150.0f, 15.0f, 850.0f, 0.0f, 600.0f, 0.0f, 0.0f, 24, BuildingKind::Electrolyzer},
    {cost(80, 70), "Реактор Сабатье", "CH4",
     "Синтезирует метан из углекислоты и водорода; попутная вода возвращается колонии.",
     6.0, 5.2f, 0.0f, 100.0f, 16.0f, 900.0f, 0.0f, 300.0f, 0.0f, 0.0f, 24, BuildingKind::Sabatier},
}};

// A ramp's position in its array is its gate index, so reordering entries renumbers the gates. The
// sign of z matters too: nearest_port uses it to tell front ramps from back ones.
constexpr BuildingRamp MAIN_BASE_RAMPS[] = {{0, 5.05f, 1.07f, 0.64f}, {0, -5.05f, 1.07f, 0.64f}};
constexpr BuildingRamp EXTRACTOR_RAMPS[] = {{0, 4.3f, 1.2f, 0.64f}};
constexpr BuildingRamp FABRICATOR_RAMPS[] = {{0, 3.75f, 1.2f, 0.6f}, {0, -3.75f, 1.2f, 0.6f}};
constexpr BuildingRamp TESS_FACTORY_RAMPS[] = {{0, 4.26f, 2.62f, 0.54f}, {0, -4.26f, 1.26f, 0.58f}};
// Gates 0 to 3 are in front and 4 to 7 behind, both rows running from x -5.1 to 5.1. Eight ramps
// fill the uint8_t gate masks, so a ninth would have no bit.
constexpr BuildingRamp WAREHOUSE_RAMPS[] = {
    {-5.1f, 3.9f, 1.23f, 0.55f},  {-1.7f, 3.9f, 1.23f, 0.55f},  {1.7f, 3.9f, 1.23f, 0.55f},  {5.1f, 3.9f, 1.23f, 0.55f},
    {-5.1f, -3.9f, 1.23f, 0.55f}, {-1.7f, -3.9f, 1.23f, 0.55f}, {1.7f, -3.9f, 1.23f, 0.55f}, {5.1f, -3.9f, 1.23f, 0.55f}};
constexpr BuildingRamp LANDING_PAD_RAMPS[] = {{0, 5.2f, 1.3f, 0.5f}, {0, -5.2f, 1.3f, 0.5f}};
constexpr BuildingRamp FUEL_PLANT_RAMPS[] = {{0, 6.95f, 1.35f, 0.58f}, {0, -6.95f, 1.35f, 0.58f}};
constexpr BuildingRamp COMPRESSOR_RAMPS[] = {{0, 3.55f, 1.15f, 0.55f}};
constexpr BuildingRamp TWO_SIDED_PLANT_RAMPS[] = {{0, 3.55f, 1.15f, 0.55f}, {0, -3.55f, 1.15f, 0.55f}};
// clang-format on

template <size_t N>
std::pair<const BuildingRamp*, size_t> span_of(const BuildingRamp (&a)[N]) {
    // N is deduced from the array, so adding a ramp updates the count; the pointer stays valid
    // because the tables have static storage.
    return {a, N};
}

}  // namespace

std::string_view debug_name(BuildingKind k) {
    static constexpr std::string_view names[] = {"MainBase",  "Reactor",    "Extractor", "Fabricator",
                                                 "TessFactory", "Warehouse", "LandingPad", "FuelPlant",
                                                 "Compressor", "Electrolyzer", "Sabatier"};
    return names[static_cast<size_t>(k)];
}

std::optional<BuildingKind> building_kind_from_index(uint8_t index) {
    // The enum values run without gaps from 0 to 10, so this one bound is enough: 10 gives
    // Sabatier, 11 gives none.
    if (index >= BUILDING_KIND_COUNT) return std::nullopt;
    return static_cast<BuildingKind>(index);
}

std::string_view debug_name(DepositKind k) {
    switch (k) {
        case DepositKind::Regolith: return "Regolith";
        case DepositKind::Ore: return "Ore";
        case DepositKind::Ice: return "Ice";
    }
    return "?";
}

std::string_view debug_name(HopperState s) {
    switch (s) {
        case HopperState::Parked: return "Parked";
        case HopperState::AutoFlight: return "AutoFlight";
        case HopperState::OffPad: return "OffPad";
        case HopperState::ManualFlight: return "ManualFlight";
        case HopperState::Crashed: return "Crashed";
    }
    return "?";
}

const BuildingSpec& spec(BuildingKind kind) { return SPECS[static_cast<size_t>(kind)]; }

std::pair<const BuildingRamp*, size_t> ramps(BuildingKind kind) {
    switch (kind) {
        case BuildingKind::MainBase: return span_of(MAIN_BASE_RAMPS);
        case BuildingKind::Reactor: return {nullptr, 0};
        case BuildingKind::Extractor: return span_of(EXTRACTOR_RAMPS);
        case BuildingKind::Fabricator: return span_of(FABRICATOR_RAMPS);
        case BuildingKind::TessFactory: return span_of(TESS_FACTORY_RAMPS);
        case BuildingKind::Warehouse: return span_of(WAREHOUSE_RAMPS);
        case BuildingKind::LandingPad: return span_of(LANDING_PAD_RAMPS);
        case BuildingKind::FuelPlant: return span_of(FUEL_PLANT_RAMPS);
        case BuildingKind::Compressor: return span_of(COMPRESSOR_RAMPS);
        case BuildingKind::Electrolyzer: return span_of(TWO_SIDED_PLANT_RAMPS);
        case BuildingKind::Sabatier: return span_of(TWO_SIDED_PLANT_RAMPS);
    }
    return {nullptr, 0};
}

Building Building::create(BuildingKind kind, const DVec3& normal, const DVec3& heading, BuildingState state) {
    Building b;
    b.state = state;
    // Only the lengths are fixed here; heading may still lean out of the tangent plane, which
    // frame() corrects.
    b.normal = vesk::normalize(normal);
    b.heading = vesk::normalize(heading);
    b.health = spec(kind).max_hp;
    b.carriers = kind == BuildingKind::Extractor ? 4u : 0u;
    b.kind = kind;
    return b;
}

BuildingFrame Building::frame() const {
    BuildingFrame f;
    f.up = vesk::normalize(normal);
    // Removing heading's component along up leaves its tangent part, so forward is perpendicular
    // to up. When heading is parallel to up nothing remains to normalise, and the tangent basis's
    // east stands in.
    f.forward = try_normalize(heading - glm::dot(heading, f.up) * f.up).value_or(tangent_basis(f.up).east);
    f.radius_m = spec(kind).radius_m;
    return f;
}

// Considers only ramps on the candidate's side and picks the one whose scaled x is nearest the
// port's offset. With scale 1, a Warehouse port on side 1 at offset 1.5 gives o = -1.5; ramps 4 to
// 7 lie 3.6, 0.2, 3.2 and 6.6 away, so index 5 is returned.
std::optional<std::pair<DVec3, size_t>> Building::nearest_port(double scale, const PortCandidate& c) const {
    if (ground_distance_m(c.anchor, normal) > 1.0) return std::nullopt;
    auto [list, count] = ramps(kind);
    double sign = c.side == 0 ? 1.0 : -1.0;
    // Offsets on the back side run in the mirrored direction, so they are negated before being
    // compared with ramp x.
    double o = c.side == 0 ? c.offset : -c.offset;
    std::optional<size_t> best;
    double best_d = 0.0;
    for (size_t i = 0; i < count; i++) {
        if ((list[i].z > 0.0f) != (sign > 0.0)) continue;
        double d = std::abs(static_cast<double>(list[i].x) * scale - o);
        // The strict comparison keeps the lower index when two ramps are equally near.
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    // Reached for a Reactor, and for a side without ramps, such as the back of an Extractor.
    if (!best) return std::nullopt;
    return std::pair{c.point, *best};
}

// Origin and target both sit at the pad, and nose equal to the normal stands the hopper upright.
// The vectors are stored as given, unlike in Building::create, so pass unit vectors. Member
// defaults supply the full tank and the Parked state.
Hopper Hopper::on_pad(const DVec3& pad_normal, const DVec3& pad_heading, uint8_t faction) {
    Hopper h;
    h.normal = pad_normal;
    h.flight_origin = pad_normal;
    h.flight_target = pad_normal;
    h.heading = pad_heading;
    h.nose = pad_normal;
    h.faction = faction;
    return h;
}

// Both points start at the site, while order_gate_set stays 0 and resources keep their defaults.
FactionState FactionState::at_site(const DVec3& landing_site) {
    FactionState f;
    f.order_gate = landing_site;
    f.order_rally = landing_site;
    return f;
}

}  // namespace vesk
