/*
 * Checks the JSON payloads in both directions. The writers are held to exact text, since both
 * clients must read the same orders from it, and decode_bucket is given a whole array together
 * with the side that sent it. It returns builds in a list apart from the other commands, and drops
 * a bad element without losing its neighbours.
 */
#include <gtest/gtest.h>

#include <string>

#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

TEST(Payloads, WriterFormatsAreFixed) {
    // The direction {0, 0, 1} is the zero of both longitude and latitude.
    EXPECT_EQ(move_payload({4, 5}, {0.0, 0.0, 1.0}), R"({"op":"move","ids":[4,5],"lon":0.000000,"lat":0.000000})");
    EXPECT_EQ(gather_payload({}, 3), R"({"op":"gather","ids":[],"dep":3})");
    EXPECT_EQ(produce_payload({0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}),
              R"({"op":"produce","g":[0.000000000,1.000000000,0.000000000],"r":[1.000000000,0.000000000,0.000000000]})");
    // The normal is scaled to length one before writing, so {0, 2, 0} is written as {0, 1, 0}.
    EXPECT_EQ(build_payload(BuildingKind::Sabatier, {0.0, 2.0, 0.0}),
              R"({"op":"build","kind":"Sabatier","n":[0.000000000,1.000000000,0.000000000]})");
}

TEST(Payloads, EveryPayloadRoundTripsForItsSide) {
    const std::string body = "[" + move_payload({7}, {1.0, 0.0, 0.0}) + "," + gather_payload({1, 2}, 9) + "," +
                             produce_payload({0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}) + "," +
                             build_payload(BuildingKind::Sabatier, {0.0, 0.0, 1.0}) + "]";
    const auto d = decode_bucket(body, 1);
    // Four payloads go in: three come back as commands, and the build is counted in d.builds.
    ASSERT_EQ(d.commands.size(), 3u);
    const auto& move = std::get<cmd::MatchOrder>(d.commands[0]);
    // The side is not in the payload text; it comes from the second argument of decode_bucket.
    EXPECT_EQ(move.faction, 1);
    EXPECT_EQ(move.ids, std::vector<uint32_t>{7});
    // The target went through longitude and latitude as rounded text, so it is compared within a
    // tolerance.
    EXPECT_NEAR(move.target.x, 1.0, 1e-12);
    EXPECT_EQ(std::get<cmd::Gather>(d.commands[1]).deposit, 9u);
    EXPECT_EQ(std::get<cmd::QueueTessarin>(d.commands[2]).rally, DVec3(0.0, 1.0, 0.0));
    ASSERT_EQ(d.builds.size(), 1u);
    EXPECT_EQ(d.builds[0].kind, BuildingKind::Sabatier);
    EXPECT_EQ(d.builds[0].faction, 1);
    EXPECT_EQ(d.builds[0].normal, DVec3(0.0, 0.0, 1.0));
    // The payload has no heading, so decoding derives it from the normal: n = {0, 0, 1} gives {1,
    // 0, 0}.
    EXPECT_NEAR(d.builds[0].heading.x, 1.0, 1e-15);  // (0,1,0) × n
}

TEST(Payloads, BrokenBodiesAndElementsDecodeToNothingAlone) {
    const std::string bodies[] = {"", "x", "{}", "[", "null", R"({"op":"move"})", "[1,\"a\",[],null]",
                                  "[[[[[[[[[[]]]]]]]]]]", std::string(200, '[') + std::string(200, ']')};
    for (const auto& b : bodies) {
        const auto d = decode_bucket(b, 0);
        EXPECT_TRUE(d.commands.empty()) << b;
        EXPECT_TRUE(d.builds.empty()) << b;
    }
    // Six of the eight elements are dropped: an unknown kind, a normal of two numbers, a zero
    // normal, a produce without "r", an unknown op and an op that is not a string. The move and
    // the gather survive with their bad fields replaced.
    const auto d = decode_bucket(
        R"([{"op":"build","kind":"Castle","n":[0,1,0]},{"op":"build","kind":"Reactor","n":[0,1]},)"
        R"({"op":"build","kind":"Reactor","n":[0,0,0]},{"op":"produce","g":[0,1,0]},{"op":"fly"},{"op":5},)"
        R"({"op":"move","ids":[-1,2.5,"x",3],"lon":"a"},{"op":"gather","dep":-4}])",
        0);
    ASSERT_EQ(d.commands.size(), 2u);
    EXPECT_TRUE(d.builds.empty());
    const auto& move = std::get<cmd::MatchOrder>(d.commands[0]);
    // Bad ids are left out one by one: -1, 2.5 and "x" go, 3 stays.
    EXPECT_EQ(move.ids, std::vector<uint32_t>{3});
    // A longitude that is text and a missing latitude both count as 0, which is the direction {0,
    // 0, 1}.
    EXPECT_EQ(move.target, DVec3(0.0, 0.0, 1.0));
    EXPECT_EQ(std::get<cmd::Gather>(d.commands[1]).deposit, 0u);
}

}  // namespace
}  // namespace vesk::net_match
