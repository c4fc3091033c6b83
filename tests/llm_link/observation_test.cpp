/*
 * Pins down the JSON text that observation_json writes for a commander. Each test fills an
 * LlmObservation by hand, turns it into text and compares the whole string or a distinctive piece,
 * so key order, spacing and the number of decimals count as part of the format. Positions are unit
 * vectors: +z is longitude 0 on the equator, +x is 90° east and +y is the north pole.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "llm_link/observation.h"
#include "connector/command_line.h"

namespace vesk::llm_link {
namespace {

// A direction `metres` east of (lon 0, lat 0) along the equator.
DVec3 east_of_origin(double metres) {
    // Arc length over radius gives the angle in radians, so R has to be in metres as well.
    const double a = metres / R;
    return {std::sin(a), 0.0, std::cos(a)};
}

TEST(LlmObservation, EmptySideAndEmptyLists) {
    LlmObservation obs;
    obs.tick = 42;
    obs.side = 1;
    obs.hoppers.push_back(ObsHopper{std::nullopt, DVec3(0, 0, 1), 0.0, 0.0f, 0, 0.0f, 1, 0});  // parked and empty
    obs.units.push_back(ObsUnit{DVec3(0, 0, 1), 5, 0});  // an enemy only
    const std::string text = observation_json(obs);
    // With no units of its own the side still gets a pair of zeros, whereas a missing enemy is
    // written as null, as the next test shows.
    EXPECT_NE(text.find("\"tick\":42,\"my_count\":0,\"enemy_count\":1,\"my_ids\":[],\"my_centroid\":[0.0000,0.0000],"
                        "\"enemy_centroid\":[0.0000,0.0000],"),
              std::string::npos)
        << text;
    // The closing brace right after the list also shows that `deny` is left out when it is not
    // set.
    EXPECT_NE(text.find("\"hopper_boardable_ids\":[]}"), std::string::npos) << text;
}

TEST(LlmObservation, WholeTextOfASmallSide) {
    LlmObservation obs;
    obs.tick = 7;
    obs.side = 0;
    // These lie at longitudes 0 and 90, which gives the centroid 45.
    obs.units = {{DVec3(0, 0, 1), 3, 0}, {DVec3(1, 0, 0), 7, 0}};
    // The last field is the owner, so the Reactor of side 1 must not appear in my_buildings.
    obs.buildings = {{"MainBase", DVec3(0, 1, 0), 1, 0}, {"Reactor", DVec3(0, 0, 1), 0, 1}};
    // Three names are translated to English and an unknown one passes through unchanged. Amounts
    // keep their fraction here: 0.5 stays 0.5.
    obs.deposits = {{"Залежь реголита", 4, DVec3(0, 0, 1), 250.0f}, {"Рудная жила", 5, DVec3(0, 0, 1), 0.5f},
                    {"Ледяная залежь", 6, DVec3(0, 0, 1), 1.0f}, {"Странная штука", 9, DVec3(0, 0, 1), 2.0f}};
    obs.hoppers = {{7, DVec3(0, 0, 1), 12.5, 99.5f, 2, 3.4f, 0, 2}, {std::nullopt, DVec3(0, 0, 1), 0.0, 0.0f, 1, 0.0f, 0, 1}};
    // Stocks are rounded to whole numbers with halves going to the even neighbour: 12.5 gives 12,
    // 0.5 gives 0 and 100.7 gives 101. The hopper's fuel of 99.5 becomes 100 in the same way.
    obs.energy = 12.5f;
    obs.metal = 0.5f;
    obs.regolith = 100.7f;
    obs.factory_metal = 20.0f;
    obs.queue = 2;
    // The inner double quotes come out as single ones, so the reason cannot end the JSON string
    // early.
    obs.deny = std::pair<uint64_t, std::string>{5, "место \"занято\""};
    EXPECT_EQ(observation_json(obs),
              "{\"tick\":7,\"my_count\":2,\"enemy_count\":0,\"my_ids\":[3, 7],\"my_centroid\":[45.0000,0.0000],"
              "\"enemy_centroid\":null,\"res\":[12,0,101],\"factory_metal\":20,\"queue\":2,"
              "\"my_buildings\":[[\"MainBase\",0.0000,90.0000,1]],"
              "\"deposits\":[[4,0.0000,0.0000,\"Regolith\",250],[5,0.0000,0.0000,\"Ore\",0.5],"
              "[6,0.0000,0.0000,\"Ice\",1],[9,0.0000,0.0000,\"Странная штука\",2]],"
              "\"hoppers\":[{\"faction\":0,\"state\":2,\"lon\":0.0000,\"lat\":0.0000,\"alt_m\":12,\"fuel_kg\":100,"
              "\"passengers\":2,\"eta_s\":3,\"pad_idx\":7},"
              "{\"faction\":0,\"state\":1,\"lon\":0.0000,\"lat\":0.0000,\"alt_m\":0,\"fuel_kg\":0,\"passengers\":1,"
              "\"eta_s\":0,\"pad_idx\":null}],"
              "\"hopper_boardable_ids\":[],\"deny\":[5,\"место 'занято'\"]}");
}

TEST(LlmObservation, BoardableIdsAreTheFirstTenWithin58Metres) {
    LlmObservation obs;
    obs.side = 0;
    // The enemy hopper is listed first and stands at the pole; measuring from it would leave no
    // unit in range.
    obs.hoppers = {{std::nullopt, DVec3(0, 1, 0), 0.0, 0.0f, 0, 0.0f, 1, 0},  // the enemy's
                   {3, DVec3(0, 0, 1), 0.0, 0.0f, 0, 0.0f, 0, 0}};
    obs.units.push_back({east_of_origin(58.5), 100, 0});  // just outside
    obs.units.push_back({east_of_origin(10.0), 200, 1});  // an enemy
    // These stand 0 to 52 m away, all within reach, so only the cap of ten drops ids 10 to 13.
    for (uint32_t i = 0; i < 14; ++i) obs.units.push_back({east_of_origin(4.0 * i), i, 0});
    const std::string text = observation_json(obs);
    EXPECT_NE(text.find("\"hopper_boardable_ids\":[0, 1, 2, 3, 4, 5, 6, 7, 8, 9]}"), std::string::npos) << text;
}

// Longitudes and latitudes are averaged as plain numbers, (10 + 30) / 2 = 20 and (20 + 40) / 2 =
// 30; averaging the direction vectors would give another point.
TEST(LlmObservation, CentroidsAverageDegrees) {
    LlmObservation obs;
    obs.side = 0;
    obs.units = {{direction_of_lonlat(10, 20), 1, 0}, {direction_of_lonlat(30, 40), 2, 0},
                 {direction_of_lonlat(-50, -10), 9, 1}};
    const std::string text = observation_json(obs);
    EXPECT_NE(text.find("\"my_centroid\":[20.0000,30.0000],\"enemy_centroid\":[-50.0000,-10.0000]"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace vesk::llm_link
