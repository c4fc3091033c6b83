#pragma once
// The bus command: one value per change a player, the interface, a test or a commander asks of
// the game. A Command is a variant of plain records; its tag (the variant index) is fixed and
// the executor's routing tables rely on it, so alternatives are only ever appended.
//
// Tags 0..44 except DemolishAt (33) and LlmInput (41) are world commands, applied by the
// simulation; the rest act on the application (camera, interface, build mode).
//
// Field types: a direction is a unit DVec3 on the planet, a tangent a unit DVec3 in the local
// tangent plane, ndc a screen point in normalised device coordinates (y up), faction a side
// byte (0 or 1), a unit id a u32 index into the unit columns, building and deposit indices u64
// positions in the world's lists.
//
// Nothing writes a Command out as raw bytes (the match server and the command port have their
// own text encodings, saves hold no commands), so its in-memory size and padding are free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "geo/sphere.h"
#include "command/ui_button.h"
#include "world/records.h"

namespace vesk {

namespace cmd {

// 0: select the listed units; without `additive` the previous selection is replaced.
struct Select {
    static constexpr std::string_view name = "Select";
    std::vector<uint32_t> ids;
    bool additive = false;
};
// 1
struct ClearSelection {
    static constexpr std::string_view name = "ClearSelection";
};
// 2: the selected units walk to `target`.
struct Move {
    static constexpr std::string_view name = "Move";
    DVec3 target{0.0, 1.0, 0.0};
};
// 3
struct Attack {
    static constexpr std::string_view name = "Attack";
    uint32_t enemy = 0;
};
// 4
struct AttackBuilding {
    static constexpr std::string_view name = "AttackBuilding";
    uint64_t building = 0;
};
// 5
struct DeclareWar {
    static constexpr std::string_view name = "DeclareWar";
    uint8_t faction = 0;
};
// 6
struct FactionStance {
    static constexpr std::string_view name = "FactionStance";
    uint8_t faction = 0;
    bool aggressive = false;
};
// 7: replaces the building obstacles. The world reads each radius as an angle in radians.
struct SetBuildings {
    static constexpr std::string_view name = "SetBuildings";
    std::vector<std::pair<DVec3, double>> obs;
};
// 8
struct SetBuildSites {
    static constexpr std::string_view name = "SetBuildSites";
    uint8_t faction = 0;
    std::vector<DVec3> sites;
};
// 9
struct SetColonyEconomy {
    static constexpr std::string_view name = "SetColonyEconomy";
    uint8_t faction = 0;
    float e_produce = 0.0f;
    float e_consume = 0.0f;
    float regolith_produce = 0.0f;
    float metal_produce = 0.0f;
    float tessarin_rate = 0.0f;
};
// 10: (gate, rally) per factory.
struct SetFactories {
    static constexpr std::string_view name = "SetFactories";
    uint8_t faction = 0;
    std::vector<std::pair<DVec3, DVec3>> gates;
};
// 11: one new tessarin at the factory whose gate is `gate`, walking to `rally`.
struct QueueTessarin {
    static constexpr std::string_view name = "QueueTessarin";
    uint8_t faction = 0;
    DVec3 gate{0.0, 1.0, 0.0};
    DVec3 rally{0.0, 1.0, 0.0};
};
// 12
struct UnqueueTessarin {
    static constexpr std::string_view name = "UnqueueTessarin";
    uint8_t faction = 0;
    DVec3 gate{0.0, 1.0, 0.0};
};
// 13
struct SetExtractors {
    static constexpr std::string_view name = "SetExtractors";
    uint8_t faction = 0;
    std::vector<uint64_t> deposits;
};
// 14
struct Gather {
    static constexpr std::string_view name = "Gather";
    uint8_t faction = 0;
    std::vector<uint32_t> ids;
    uint64_t deposit = 0;
};
// 15
struct SetWarehouses {
    static constexpr std::string_view name = "SetWarehouses";
    uint8_t faction = 0;
    std::vector<DVec3> positions;
    float capacity = 0.0f;
};
// 16
struct SetDeposits {
    static constexpr std::string_view name = "SetDeposits";
    std::vector<Deposit> deposits;
};
// 17
struct RegenDeposits {
    static constexpr std::string_view name = "RegenDeposits";
    DVec3 focus{0.0, 1.0, 0.0};
    double radius_m = 0.0;
};
// 18: (position, enabled, wanted workers) per workshop.
struct SetWorkshops {
    static constexpr std::string_view name = "SetWorkshops";
    uint8_t faction = 0;
    std::vector<std::tuple<DVec3, bool, uint32_t>> workshops;
};
// 19
struct SetEnemyAi {
    static constexpr std::string_view name = "SetEnemyAi";
    DVec3 gate{0.0, 1.0, 0.0};
    DVec3 rally{0.0, 1.0, 0.0};
    DVec3 base{0.0, 1.0, 0.0};
    bool enabled = false;
};
// 20
struct SetMatchMode {
    static constexpr std::string_view name = "SetMatchMode";
    bool on = false;
};
// 21
struct MatchOrder {
    static constexpr std::string_view name = "MatchOrder";
    uint8_t faction = 0;
    std::vector<uint32_t> ids;
    DVec3 target{0.0, 1.0, 0.0};
};
// 22
struct MatchAttack {
    static constexpr std::string_view name = "MatchAttack";
    uint8_t faction = 0;
    std::vector<uint32_t> ids;
    uint32_t enemy = 0;
};
// 23
struct MatchAttackBuilding {
    static constexpr std::string_view name = "MatchAttackBuilding";
    uint8_t faction = 0;
    std::vector<uint32_t> ids;
    uint64_t building = 0;
};
// 24
struct GatherAt {
    static constexpr std::string_view name = "GatherAt";
    uint8_t faction = 0;
    std::vector<uint32_t> ids;
    std::pair<int32_t, int32_t> cell{0, 0};
    DVec3 normal{0.0, 1.0, 0.0};
};
// 25
struct AiCameraLook {
    static constexpr std::string_view name = "AiCameraLook";
    uint8_t faction = 0;
    DVec3 focus{0.0, 1.0, 0.0};
    double altitude_m = 0.0;
};
// 26
struct GrantResources {
    static constexpr std::string_view name = "GrantResources";
    uint8_t faction = 0;
    float metal = 0.0f;
    float regolith = 0.0f;
    float water = 0.0f;
};
// 27
struct DebugSpawn {
    static constexpr std::string_view name = "DebugSpawn";
    DVec3 center{0.0, 1.0, 0.0};
    uint32_t count = 0;
    uint8_t faction = 0;
};
// 28: first-person drive; turn and pitch in radians.
struct AvatarCtl {
    static constexpr std::string_view name = "AvatarCtl";
    uint32_t id = 0;
    int8_t fwd = 0;
    int8_t strafe = 0;
    float turn = 0.0f;
    float pitch = 0.0f;
};
// 29
struct AvatarFire {
    static constexpr std::string_view name = "AvatarFire";
    uint32_t id = 0;
};
// 30
struct AvatarRelease {
    static constexpr std::string_view name = "AvatarRelease";
    uint32_t id = 0;
};
// 31
struct PlaceBuilding {
    static constexpr std::string_view name = "PlaceBuilding";
    uint8_t faction = 0;
    BuildingKind kind = BuildingKind::MainBase;
    DVec3 normal{0.0, 1.0, 0.0};
    DVec3 heading{0.0, 0.0, 1.0};
};
// 32
struct RemoveBuilding {
    static constexpr std::string_view name = "RemoveBuilding";
    uint8_t faction = 0;
    uint64_t idx = 0;
};
// 33: application command; the executor removes the side's building nearest the point.
struct DemolishAt {
    static constexpr std::string_view name = "DemolishAt";
    uint8_t faction = 0;
    DVec3 normal{0.0, 1.0, 0.0};
};
// 34
struct HopperBoard {
    static constexpr std::string_view name = "HopperBoard";
    uint8_t faction = 0;
    uint64_t pad_idx = 0;
    std::vector<uint32_t> ids;
};
// 35
struct HopperLaunch {
    static constexpr std::string_view name = "HopperLaunch";
    uint8_t faction = 0;
    DVec3 target{0.0, 1.0, 0.0};
};
// 36
struct HopperUnload {
    static constexpr std::string_view name = "HopperUnload";
    uint8_t faction = 0;
};
// 37
struct HopperCockpit {
    static constexpr std::string_view name = "HopperCockpit";
    uint8_t faction = 0;
};
// 38
struct HopperCtl {
    static constexpr std::string_view name = "HopperCtl";
    uint8_t faction = 0;
    float turn = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float throttle = 0.0f;
    float rcs = 0.0f;
};
// 39
struct HopperCockpitExit {
    static constexpr std::string_view name = "HopperCockpitExit";
    uint8_t faction = 0;
};
// 40
struct HopperAutoLand {
    static constexpr std::string_view name = "HopperAutoLand";
    uint8_t faction = 0;
};
// 41: application command; text of a language-model picker field (1 address, 2 search,
// any other value the service key).
struct LlmInput {
    static constexpr std::string_view name = "LlmInput";
    uint8_t field = 0;
    std::string text;
};
// 42
struct SetBuildingEnabled {
    static constexpr std::string_view name = "SetBuildingEnabled";
    uint8_t faction = 0;
    uint64_t idx = 0;
    bool enabled = false;
};
// 43
struct SetBuildingCarriers {
    static constexpr std::string_view name = "SetBuildingCarriers";
    uint8_t faction = 0;
    uint64_t idx = 0;
    uint32_t carriers = 0;
};
// 44: none clears the rally point.
struct SetBuildingRally {
    static constexpr std::string_view name = "SetBuildingRally";
    uint8_t faction = 0;
    uint64_t idx = 0;
    std::optional<DVec3> rally;
};
// 45
struct CameraPanBegin {
    static constexpr std::string_view name = "CameraPanBegin";
    glm::vec2 ndc{0.0f, 0.0f};
};
// 46
struct CameraPanDrag {
    static constexpr std::string_view name = "CameraPanDrag";
    glm::vec2 ndc{0.0f, 0.0f};
};
// 47
struct CameraPanEnd {
    static constexpr std::string_view name = "CameraPanEnd";
};
// 48: multiplies the camera's target distance.
struct CameraZoom {
    static constexpr std::string_view name = "CameraZoom";
    double factor = 1.0;
};
// 49
struct CameraFocus {
    static constexpr std::string_view name = "CameraFocus";
    DVec3 normal{0.0, 1.0, 0.0};
};
// 50
struct CameraSetAltitude {
    static constexpr std::string_view name = "CameraSetAltitude";
    double meters = 0.0;
};
// 51
struct UiPress {
    static constexpr std::string_view name = "UiPress";
    UiButton id;
};
// 52: the value of a slider control.
struct UiValue {
    static constexpr std::string_view name = "UiValue";
    UiButton id;
    float value = 0.0f;
};
// 53: none clears the info panel's building.
struct SelectBuilding {
    static constexpr std::string_view name = "SelectBuilding";
    std::optional<uint64_t> idx;
};
// 54
struct SelectDeposit {
    static constexpr std::string_view name = "SelectDeposit";
    std::optional<uint64_t> idx;
};
// 55
struct BuildBegin {
    static constexpr std::string_view name = "BuildBegin";
    BuildingKind kind = BuildingKind::MainBase;
};
// 56
struct BuildMove {
    static constexpr std::string_view name = "BuildMove";
    glm::vec2 ndc{0.0f, 0.0f};
};
// 57
struct BuildConfirm {
    static constexpr std::string_view name = "BuildConfirm";
};
// 58
struct BuildCancel {
    static constexpr std::string_view name = "BuildCancel";
};
// 59: placement for a commander that has no ghost; the executor runs the player's checks.
struct BuildAt {
    static constexpr std::string_view name = "BuildAt";
    uint8_t faction = 0;
    BuildingKind kind = BuildingKind::MainBase;
    DVec3 normal{0.0, 1.0, 0.0};
};

}  // namespace cmd

using Command = std::variant<
    cmd::Select, cmd::ClearSelection, cmd::Move, cmd::Attack, cmd::AttackBuilding,            // 0..4
    cmd::DeclareWar, cmd::FactionStance, cmd::SetBuildings, cmd::SetBuildSites,                // 5..8
    cmd::SetColonyEconomy, cmd::SetFactories, cmd::QueueTessarin, cmd::UnqueueTessarin,        // 9..12
    cmd::SetExtractors, cmd::Gather, cmd::SetWarehouses, cmd::SetDeposits, cmd::RegenDeposits,  // 13..17
    cmd::SetWorkshops, cmd::SetEnemyAi, cmd::SetMatchMode, cmd::MatchOrder, cmd::MatchAttack,  // 18..22
    cmd::MatchAttackBuilding, cmd::GatherAt, cmd::AiCameraLook, cmd::GrantResources,           // 23..26
    cmd::DebugSpawn, cmd::AvatarCtl, cmd::AvatarFire, cmd::AvatarRelease, cmd::PlaceBuilding,  // 27..31
    cmd::RemoveBuilding, cmd::DemolishAt, cmd::HopperBoard, cmd::HopperLaunch,                 // 32..35
    cmd::HopperUnload, cmd::HopperCockpit, cmd::HopperCtl, cmd::HopperCockpitExit,             // 36..39
    cmd::HopperAutoLand, cmd::LlmInput, cmd::SetBuildingEnabled, cmd::SetBuildingCarriers,     // 40..43
    cmd::SetBuildingRally, cmd::CameraPanBegin, cmd::CameraPanDrag, cmd::CameraPanEnd,         // 44..47
    cmd::CameraZoom, cmd::CameraFocus, cmd::CameraSetAltitude, cmd::UiPress, cmd::UiValue,     // 48..52
    cmd::SelectBuilding, cmd::SelectDeposit, cmd::BuildBegin, cmd::BuildMove,                  // 53..56
    cmd::BuildConfirm, cmd::BuildCancel, cmd::BuildAt>;                                        // 57..59

inline constexpr size_t COMMAND_VARIANT_COUNT = std::variant_size_v<Command>;
static_assert(COMMAND_VARIANT_COUNT == 60);

namespace detail {
template <class T, class V>
struct CommandTagOf;
template <class T, class... Ts>
struct CommandTagOf<T, std::variant<Ts...>> {
    static constexpr uint8_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        for (size_t i = 0; i < sizeof...(Ts); ++i)
            if (same[i]) return static_cast<uint8_t>(i);
        return static_cast<uint8_t>(sizeof...(Ts));
    }();
};
}  // namespace detail

// The tag of a variant type: command_tag_of<cmd::UiPress> == 51.
template <class T>
inline constexpr uint8_t command_tag_of = detail::CommandTagOf<T, Command>::value;

inline uint8_t command_tag(const Command& c) { return static_cast<uint8_t>(c.index()); }

// World commands go to the simulation; every other tag is the application's.
constexpr bool is_world_tag(size_t tag) {
    return tag <= 44 && tag != command_tag_of<cmd::DemolishAt> && tag != command_tag_of<cmd::LlmInput>;
}
inline bool is_world(const Command& c) { return is_world_tag(c.index()); }

// The variant name of a tag ("Move"), "?" past the last tag.
std::string_view command_name(size_t tag);
inline std::string_view command_name(const Command& c) { return command_name(c.index()); }

// Log form: the variant name, then its fields by name in braces ("Move { target: [0, 1, 0] }"),
// the bare name for a variant without fields. Floats print shortest, vectors and lists in
// brackets, tuples in parentheses, optionals as Some(..) or None, texts quoted. The text of
// LlmInput's key field shows as <скрыто> so the service key never reaches a log.
std::string debug_text(const Command& c);

}  // namespace vesk
