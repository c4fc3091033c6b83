#pragma once
// What a unit does at a port next (`job_kind`), and what its `job_target` indexes.

#include <cstdint>

namespace vesk::simulation {

inline constexpr uint8_t JOB_NONE = 0;
inline constexpr uint8_t JOB_FETCH_REGOLITH = 1;        // colony_centres, pick-up
inline constexpr uint8_t JOB_BRING_REGOLITH = 2;        // workshops, delivery
inline constexpr uint8_t JOB_FETCH_WORKSHOP_METAL = 3;  // workshops, pick-up
inline constexpr uint8_t JOB_BRING_FACTORY_METAL = 4;   // factory_gates, delivery
inline constexpr uint8_t JOB_BRING_STORE_METAL = 5;     // colony_centres, delivery
inline constexpr uint8_t JOB_FETCH_STORE_METAL = 6;     // colony_centres, pick-up
inline constexpr uint8_t JOB_FETCH_PROPELLANT = 7;      // fuel_plants, pick-up
inline constexpr uint8_t JOB_DELIVER_PROPELLANT = 8;    // landing_pads, delivery
inline constexpr uint8_t JOB_ISRU_FETCH = 9;            // building index (isru_from, may be -2), pick-up
inline constexpr uint8_t JOB_ISRU_DELIVER = 10;         // building index (isru_to), delivery

// isru_from value for water taken from the side's colony stores.
inline constexpr int32_t ISRU_FROM_STORES = -2;

// The delivery kinds are 2, 4, 5, 8 and 10; any other kind (also one above 10) is a pick-up.
constexpr bool is_delivery_job(uint8_t kind) { return kind <= 10 && ((0x534u >> kind) & 1u) != 0; }

}  // namespace vesk::simulation
