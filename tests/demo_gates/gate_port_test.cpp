/*
 * Checks the helpers that turn raw port replies into parsed values or a plain yes or no, using
 * FakePort's defaults and its script.
 */
#include "demo_gates/gate_port.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

TEST(GatePort, ParsedAnswersAreNoneForBrokenOrForeignReplies) {
    FakePort port;
    EXPECT_FALSE(state_of(port)) << "no state: the empty reply is not JSON";
    port.state = Json{{"tick", 7}};
    ASSERT_TRUE(state_of(port));
    EXPECT_EQ((*state_of(port))["tick"], 7);

    // The script is asked before the fields, so the cut text wins although port.state still holds
    // tick 7.
    port.answer = [](const Query& q) -> std::optional<Reply> {
        if (std::holds_alternative<query::State>(q)) return reply::State{"{\"tick\": "};
        if (std::holds_alternative<query::CameraPose>(q)) return reply::Ui{"[]"};
        return std::nullopt;
    };
    EXPECT_FALSE(state_of(port)) << "cut JSON";
    EXPECT_FALSE(camera_of(port)) << "a reply of another kind";
    EXPECT_TRUE(ui_list_of(port)) << "unanswered by the script: the default list";
}

TEST(GatePort, ScreenshotReportsTheFramesAcceptance) {
    FakePort port;
    EXPECT_TRUE(screenshot(port, "works/a.png"));
    EXPECT_TRUE(port.file_exists("works/a.png.json"));
    // A refused picture still appears in shots, because the fake logs the path before it looks at
    // accept_shots; only the file stays absent.
    port.accept_shots = false;
    EXPECT_FALSE(screenshot(port, "works/b.png"));
    EXPECT_FALSE(port.file_exists("works/b.png"));
    EXPECT_EQ(port.shots, (std::vector<std::string>{"works/a.png", "works/b.png"}));
}

}  // namespace
}  // namespace vesk::demo_gates
