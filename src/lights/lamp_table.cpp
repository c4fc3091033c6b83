/*
 * Looks up lamp properties in a constant table indexed by the numeric value of BuildingKind, so
 * rows must stay in enum order and a new kind needs its own row.
 */
#include "lights/lamp_table.h"

#include <array>

namespace vesk::lights {
namespace {

// BuildingKind order.
constexpr std::array<LampKind, 11> LAMP_KINDS{{
    {52.4492f, 105.0f, {1.0f, 0.86f, 0.66f}},   // MainBase
    {29.6452f, 39.0f, {0.72f, 0.95f, 0.85f}},   // Reactor
    {29.6452f, 45.0f, {1.0f, 0.82f, 0.58f}},    // Extractor
    {34.206f, 63.0f, {1.0f, 0.84f, 0.62f}},     // Fabricator
    {34.206f, 63.0f, {1.0f, 0.84f, 0.62f}},     // TessFactory
    {27.3648f, 42.0f, {0.98f, 0.86f, 0.7f}},    // Warehouse
    {38.7668f, 51.0f, {0.75f, 0.88f, 1.0f}},    // LandingPad
    {31.9256f, 45.0f, {0.82f, 0.92f, 1.0f}},    // FuelPlant
    {25.0844f, 33.0f, {0.86f, 0.9f, 0.98f}},    // Compressor
    {25.0844f, 33.0f, {0.78f, 0.94f, 0.9f}},    // Electrolyzer
    {25.0844f, 33.0f, {1.0f, 0.88f, 0.74f}},    // Sabatier
}};

}  // namespace

// A kind past the last row throws std::out_of_range. The reference points into static storage and
// stays valid.
const LampKind& lamp_kind(BuildingKind kind) { return LAMP_KINDS.at(static_cast<size_t>(kind)); }

// A 20 m building gets a 16 m mast.
double mast_height_m(BuildingKind kind) { return 9.0 + 0.35 * static_cast<double>(spec(kind).height_m); }

}  // namespace vesk::lights
