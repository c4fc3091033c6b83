/*
 * Pins the exact text write_state makes of a ConnectorState, so a change in key order, decimals or
 * spacing fails here. Each test builds a state in memory, writes it and compares the line as a
 * string. The last one also reads the line back with a JSON parser.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "connector/state_line.h"

namespace vesk::connector {
namespace {

TEST(WriteState, EmptyStateCarriesEveryKeyInOrder) {
    EXPECT_EQ(write_state(ConnectorState{}),
              R"({"proto":"CONNECT/1","tick":0,"my_faction":0,"units":[],"resources":[0.0,0.0,0.0],)"
              R"("factory_metal":0.0,"spawn_queue":0,"buildings":[],"deposits":[],"hoppers":[]})");
    EXPECT_NE(write_state(empty_state(1)).find(R"("my_faction":1,)"), std::string::npos);
}

TEST(WriteState, EntriesHaveTheirFixedFormats) {
    ConnectorState s;
    s.tick = 1234;
    s.my_faction = 1;
    // Resources land on one decimal: 12.26 becomes 12.3 and 0.04 becomes 0.0.
    s.resources[0] = 12.26f;
    s.resources[1] = 3.0f;
    s.resources[2] = 0.04f;
    s.factory_metal = 7.5f;
    s.spawn_queue = 2;
    // The line puts the id first and turns the normal into longitude and latitude in degrees: +z
    // gives 0 and 0, +x below gives 90 and 0, +y gives 0 and 90.
    s.units.push_back({DVec3{0.0, 0.0, 1.0}, 17, 1, 4});
    s.buildings.push_back({BuildingKind::LandingPad, DVec3{1.0, 0.0, 0.0}, 1, 0});
    s.deposits.push_back({DepositKind::Ice, 9, DVec3{0.0, 1.0, 0.0}, 1234.6f});
    // Without a pad the hopper writes pad_idx as null; the next one writes 4.
    s.hoppers.push_back({std::nullopt, DVec3{0.0, -1.0, 0.0}, 10.26, 500.0f, 1.5f, 3, 12.0f, 1, 2});
    s.hoppers.push_back({uint64_t{4}, DVec3{0.0, 0.0, 1.0}, 0.0, 0.0f, 0.0f, 0, 0.0f, 0, 0});
    EXPECT_EQ(write_state(s),
              R"({"proto":"CONNECT/1","tick":1234,"my_faction":1,"units":[[17,0.00000,0.00000,1,4]],)"
              R"("resources":[12.3,3.0,0.0],"factory_metal":7.5,"spawn_queue":2,)"
              R"("buildings":[["LandingPad",90.00000,0.00000,1,0]],"deposits":[[9,0.00000,90.00000,"Ice",1235]],)"
              R"("hoppers":[{"faction":1,"state":2,"lon":0.00000,"lat":-90.00000,"alt_m":10.3,"fuel_kg":500.0,)"
              R"("refuel_kg_s":1.5,"passengers":3,"eta_s":12.0,"pad_idx":null},)"
              R"({"faction":0,"state":0,"lon":0.00000,"lat":0.00000,"alt_m":0.0,"fuel_kg":0.0,)"
              R"("refuel_kg_s":0.0,"passengers":0,"eta_s":0.0,"pad_idx":4}]})");
}

TEST(WriteState, DenyTextLosesItsDoubleQuotesAndStaysValidJson) {
    ConnectorState s;
    s.deny = std::pair<uint64_t, std::string>{77, R"(НЕТ "МЕСТА")"};
    const std::string line = write_state(s);
    // deny follows hoppers as the last key, and an unset deny writes no key, as the empty state
    // above shows.
    EXPECT_NE(line.find(R"(,"deny":[77,"НЕТ 'МЕСТА'"]})"), std::string::npos) << line;
    const auto doc = nlohmann::json::parse(line);
    EXPECT_EQ(doc["deny"][1], "НЕТ 'МЕСТА'");
}

}  // namespace
}  // namespace vesk::connector
