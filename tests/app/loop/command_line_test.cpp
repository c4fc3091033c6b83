/*
 * Runs shot_path_from_args over a table of argument lists: the last --shot decides, so a trailing
 * one without a value cancels an earlier path, the match is case-sensitive, and arguments around
 * the pair are ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/loop/command_line.h"

using vesk::app::shot_path_from_args;

TEST(CommandLine, ShotPathRules) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> want;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"--shot", "a.png"}, "a.png"},
        {{"--shot", "a.png", "--shot", "b.png"}, "b.png"},
        {{"--shot"}, std::nullopt},
        {{"--shot", "a.png", "--shot"}, std::nullopt},
        {{"--verbose", "x", "--shot", "c.png", "y"}, "c.png"},
        {{"--SHOT", "d.png"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(shot_path_from_args(c.args), c.want) << testing::PrintToString(c.args);
}
