// The scripted hopper pilot of the whole-game runs: it must follow the commander's prompt
// (board three on a ready empty hopper, launch a loaded one 2° east once, wait otherwise),
// or the gate it feeds fails for the fixture's sake.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "llm_link/hopper_pilot.h"

using json = nlohmann::json;
using vesk::test::chat_reply;
using vesk::test::last_observation;
using vesk::test::pilot_calls;

namespace {

// The defaults are picked so a launch compares exactly: 19.5, 15.25 and the resulting 21.5 all
// have exact binary forms. The pad is a json so that a case can pass null for "no pad"; the key
// itself is always written, because pilot_calls reads it through a const operator[], which
// requires it to exist.
json hopper_pilot_hopper(int faction, int state, int passengers, json pad, double lon = 19.5) {
    return {{"faction", faction}, {"state", state}, {"lon", lon}, {"lat", 15.25}, {"alt_m", 0},
            {"fuel_kg", 7600}, {"passengers", passengers}, {"eta_s", 0}, {"pad_idx", pad}};
}

// An empty list has to be passed as json::array(), since a bare {} would become null. Of these
// keys pilot_calls reads only the two lists; the tick just fills out the shape.
json obs(json hoppers, json boardable) {
    return {{"tick", 300}, {"hoppers", std::move(hoppers)}, {"hopper_boardable_ids", std::move(boardable)}};
}

}  // namespace

// The pilot always plays side 0 here, so faction 1 stands for the opponent.
TEST(HopperPilot, AnswersEachHopperSituationAsThePromptAsks) {
    struct Case {
        const char* name;
        json observation;
        bool launch_allowed;
        bool launched_before;
        json expected;
    };
    // Every pair is built with json::array because nlohmann turns a braced list of [string, value]
    // pairs into an object, which would lose the order of the calls.
    const json board_3_at_pad_4 = json::array({json::array({"select", {{"ids", {11, 12, 13}}}}),
                                               json::array({"hopper_board", {{"pad_idx", 4}}})});
    // Most waiting rows pass launch_allowed as true, so the wait must come from the hopper's own
    // condition and not from the flag. In the wrap row 179 + 2 = 181 is past 180, so 360 is taken
    // off and -179 is left.
    const Case cases[] = {
        {"ready and empty: three of the boardable, then board at its pad",
         obs({hopper_pilot_hopper(0, 0, 0, 4)}, {11, 12, 13, 14}), false, false, board_3_at_pad_4},
        {"fewer than three boardable: all of them", obs({hopper_pilot_hopper(0, 0, 0, 2)}, {5}), false, false,
         json::array({json::array({"select", {{"ids", {5}}}}), json::array({"hopper_board", {{"pad_idx", 2}}})})},
        {"the other side's hopper first in the list is not ours",
         obs({hopper_pilot_hopper(1, 0, 0, 9), hopper_pilot_hopper(0, 0, 0, 4)}, {11, 12, 13}), false, false, board_3_at_pad_4},
        {"nobody to board: wait", obs({hopper_pilot_hopper(0, 0, 0, 4)}, json::array()), true, false, json::array()},
        {"no pad: wait", obs({hopper_pilot_hopper(0, 0, 0, nullptr)}, {1, 2, 3}), true, false, json::array()},
        {"loaded but the launch not yet allowed: wait", obs({hopper_pilot_hopper(0, 0, 3, 4)}, json::array()), false, false,
         json::array()},
        {"loaded and allowed: launch 2° east at the same latitude", obs({hopper_pilot_hopper(0, 0, 3, 4)}, json::array()), true,
         false, json::array({json::array({"hopper_launch", {{"lon", 21.5}, {"lat", 15.25}}})})},
        {"east of 178°: the longitude wraps", obs({hopper_pilot_hopper(0, 0, 3, 4, 179.0)}, json::array()), true, false,
         json::array({json::array({"hopper_launch", {{"lon", -179.0}, {"lat", 15.25}}})})},
        {"launched once already: never again", obs({hopper_pilot_hopper(0, 0, 3, 4)}, json::array()), true, true, json::array()},
        {"flying: wait", obs({hopper_pilot_hopper(0, 1, 3, nullptr)}, json::array()), true, false, json::array()},
        {"no hopper of ours: wait", obs({hopper_pilot_hopper(1, 0, 0, 4)}, {1, 2, 3}), true, false, json::array()},
    };
    for (const Case& c : cases) {
        // A failed EXPECT does not end the loop, so the trace is what tells which row broke.
        SCOPED_TRACE(c.name);
        // Array equality is ordered: `select` must come before `hopper_board`.
        EXPECT_EQ(pilot_calls(c.observation, 0, c.launch_allowed, c.launched_before), c.expected);
    }
}

TEST(HopperPilot, ReadsTheLastObservationAndRepliesInTheProviderForm) {
    const json o = obs({hopper_pilot_hopper(0, 0, 0, 4)}, {1});
    // Two user messages with different texts show that the search runs from the end. The last one
    // holds a list of parts, of which only the first is read, so the image part after the text
    // does no harm.
    const json body = {{"messages",
                        {{{"role", "system"}, {"content", "rules"}},
                         {{"role", "user"}, {"content", "{\"tick\":1}"}},
                         {{"role", "assistant"}, {"content", "WAIT"}},
                         {{"role", "user"}, {"content", {{{"type", "text"}, {"text", o.dump()}}, {{"type", "image_url"}}}}}}}};
    EXPECT_EQ(last_observation(body), o);
    // The parser runs without exceptions, so unreadable text ends as an empty optional and not as
    // a throw.
    EXPECT_FALSE(last_observation(json{{"messages", {{{"role", "user"}, {"content", "not json"}}}}}));
    EXPECT_FALSE(last_observation(json::object()));

    const json reply = json::parse(chat_reply(json::array({json::array({"hopper_board", {{"pad_idx", 4}}})})));
    const json& call = reply["choices"][0]["message"]["tool_calls"][0];
    EXPECT_EQ(call["type"], "function");
    EXPECT_EQ(call["function"]["name"], "hopper_board");
    // The arguments travel as a string of dumped JSON inside the reply, so they need a second
    // parse before they can be compared.
    EXPECT_EQ(json::parse(call["function"]["arguments"].get<std::string>()), json({{"pad_idx", 4}}));
    EXPECT_EQ(json::parse(chat_reply(json::array()))["choices"][0]["message"]["content"], "WAIT");
}
