#pragma once
// The arms of Simulation::apply, one overload per world command, grouped by concern:
// apply_orders.cpp (selection, moves, attacks, war and stance), apply_economy.cpp (the world's
// lists, economy and building settings), apply_control.cpp (match and enemy switches,
// resources, the AI camera, debug spawning, avatars), apply_deposits.cpp (gathering and the
// deposit list), apply_hoppers.cpp (hopper orders). Each arm receives a command whose numbers
// apply_refusal has already passed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/command.h"
#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// Why a command from outside cannot be applied (a non-finite number, a zero direction, a
// negative radius or deposit maximum), or none when its numbers are sound.
std::optional<std::string> apply_refusal(const Command& command);

// The colony id of the Operational main base of this faction byte (with a colony id) nearest
// to t by great-circle angle; the earlier one on ties. None when there is none.
std::optional<uint32_t> nearest_home_colony(const std::vector<Building>& buildings, uint8_t faction,
                                            const DVec3& t);

// Selection, moves, attacks, war and stance.
void apply_arm(Simulation& sim, const cmd::Select& c);
void apply_arm(Simulation& sim, const cmd::ClearSelection& c);
void apply_arm(Simulation& sim, const cmd::Move& c);
void apply_arm(Simulation& sim, const cmd::MatchOrder& c);
void apply_arm(Simulation& sim, const cmd::Attack& c);
void apply_arm(Simulation& sim, const cmd::AttackBuilding& c);
void apply_arm(Simulation& sim, const cmd::MatchAttack& c);
void apply_arm(Simulation& sim, const cmd::MatchAttackBuilding& c);
void apply_arm(Simulation& sim, const cmd::DeclareWar& c);
void apply_arm(Simulation& sim, const cmd::FactionStance& c);

// The world's lists, economy settings and building settings.
void apply_arm(Simulation& sim, const cmd::SetBuildings& c);
void apply_arm(Simulation& sim, const cmd::SetBuildSites& c);
void apply_arm(Simulation& sim, const cmd::SetColonyEconomy& c);
void apply_arm(Simulation& sim, const cmd::SetFactories& c);
void apply_arm(Simulation& sim, const cmd::SetExtractors& c);
void apply_arm(Simulation& sim, const cmd::SetWarehouses& c);
void apply_arm(Simulation& sim, const cmd::SetWorkshops& c);
void apply_arm(Simulation& sim, const cmd::SetBuildingEnabled& c);
void apply_arm(Simulation& sim, const cmd::SetBuildingCarriers& c);
void apply_arm(Simulation& sim, const cmd::SetBuildingRally& c);

// Match and enemy switches, resources, the AI camera, debug spawning and avatars.
void apply_arm(Simulation& sim, const cmd::SetEnemyAi& c);
void apply_arm(Simulation& sim, const cmd::SetMatchMode& c);
void apply_arm(Simulation& sim, const cmd::GrantResources& c);
void apply_arm(Simulation& sim, const cmd::AiCameraLook& c);
void apply_arm(Simulation& sim, const cmd::DebugSpawn& c);
void apply_arm(Simulation& sim, const cmd::AvatarCtl& c);
void apply_arm(Simulation& sim, const cmd::AvatarFire& c);
void apply_arm(Simulation& sim, const cmd::AvatarRelease& c);

// Gathering and the deposit list.
void apply_arm(Simulation& sim, const cmd::Gather& c);
void apply_arm(Simulation& sim, const cmd::GatherAt& c);
void apply_arm(Simulation& sim, const cmd::SetDeposits& c);
void apply_arm(Simulation& sim, const cmd::RegenDeposits& c);

// Hopper orders: boarding, launch, unloading and the cockpit.
void apply_arm(Simulation& sim, const cmd::HopperBoard& c);
void apply_arm(Simulation& sim, const cmd::HopperLaunch& c);
void apply_arm(Simulation& sim, const cmd::HopperUnload& c);
void apply_arm(Simulation& sim, const cmd::HopperCockpit& c);
void apply_arm(Simulation& sim, const cmd::HopperCtl& c);
void apply_arm(Simulation& sim, const cmd::HopperCockpitExit& c);
void apply_arm(Simulation& sim, const cmd::HopperAutoLand& c);

}  // namespace vesk::simulation
