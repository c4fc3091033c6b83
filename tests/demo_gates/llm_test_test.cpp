/*
 * Runs the menu driver in steps of 0.1 s against a fake port and a view that the test edits
 * between frames, then compares the pushed commands and the printed result line. The driver
 * presses its way through the menu, waits for the catalogue and then for the game, and turns
 * itself off after one result line. Nothing in the fake reacts to a press, so tests set playing,
 * picker_open and side_models themselves. The last tests cover the environment switch, the key
 * file and the model name.
 */
#include "demo_gates/llm_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <fmt/format.h>

#include "core/env.h"
#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

constexpr float LLM_TEST_DT = 0.1f;

struct LlmTestLlmRun {
    FakePort port;
    LlmTestDriver driver;
    LlmTestView view;
    int frames = 0;
    std::vector<int> push_frames;  // the frame of every push

    explicit LlmTestLlmRun(uint8_t mode) {
        driver.enabled = true;
        driver.mode = mode;
        port.view.playing = false;
        port.view.in_menu = true;
        view.key = "sk-test";
        view.model = "vendor/model-x";
        view.catalogue = CatalogueStatus::Loaded;
    }
    void frame() {
        // A push gets the index of the frame that made it, counted from 0. Commands that
        // pushed_names() leaves out are counted too, so matching sizes show that nothing else was
        // pushed.
        const size_t before = port.pushed.size();
        llm_test_step(driver, port, view, LLM_TEST_DT);
        for (size_t i = before; i < port.pushed.size(); ++i) push_frames.push_back(frames);
        ++frames;
    }
    void frames_for(float seconds) {
        // Adding 0.5 rounds to the nearest count, so a quotient just under a whole number does not
        // lose a frame: 8.0 s gives 80 frames.
        for (int i = 0; i < static_cast<int>(seconds / LLM_TEST_DT + 0.5f); ++i) frame();
    }
    std::vector<std::string> pushed_names() const {
        std::vector<std::string> names;
        for (const BusRecord& r : port.pushed) {
            if (const auto* p = std::get_if<cmd::UiPress>(&r.command)) names.push_back(debug_text(p->id));
            if (const auto* in = std::get_if<cmd::LlmInput>(&r.command))
                names.push_back(fmt::format("LlmInput{}={}", in->field, in->text));
        }
        return names;
    }
};

TEST(LlmTest, PlayerAgainstModelWalksTheMenuAtLeastPaceApartAndReportsTheStart) {
    LlmTestLlmRun run(3);
    run.frames_for(8.0f);
    EXPECT_EQ(run.pushed_names(), (std::vector<std::string>{"MenuModes", "ModePlayerVsLlm", "LlmInput0=sk-test",
                                                            "LlmInput2=vendor/model-x", "LlmRow0", "LlmStart"}));
    ASSERT_EQ(run.push_frames.size(), 6u);
    // Frame 11 is the twelfth step, and 12 steps of 0.1 s make up the 1.2 s.
    EXPECT_GE(run.push_frames[0], 11) << "the first press waits 1.2 s";
    for (size_t i = 1; i < run.push_frames.size(); ++i)
        EXPECT_GE(run.push_frames[i] - run.push_frames[i - 1], 12) << "press " << i;
    for (const BusRecord& r : run.port.pushed) EXPECT_EQ(r.origin, CommandOrigin::system());
    EXPECT_TRUE(run.port.err.empty());

    run.port.view.playing = true;
    // Side 0 is the player and has no model, which is why llm= is empty in the result line.
    run.view.side_models[1] = "vendor/model-x";
    run.frames_for(3.0f);
    EXPECT_EQ(run.port.err, (std::vector<std::string>{"LLMTEST_RESULT OK: режим 3 стартовал (llm=, llm2=vendor/model-x)"}));
    EXPECT_FALSE(run.driver.enabled);
    EXPECT_FALSE(run.port.ended) << "the driver never ends the process";
}

TEST(LlmTest, ModelAgainstModelChoosesBothSides) {
    LlmTestLlmRun run(4);
    run.frames_for(8.0f);
    // The picker now asks for the second side's model.
    run.view.picker_open = true;
    // Starts a second round of key, model, row and start. Four presses 1.2 s apart span 3.6 s,
    // more than the 3 s the picker stays open, so the round has to carry on after it closes.
    run.view.picker_side = 1;
    run.frames_for(3.0f);
    run.view.picker_open = false;
    run.frames_for(6.0f);
    EXPECT_EQ(run.pushed_names(),
              (std::vector<std::string>{"MenuModes", "ModeLlmVsLlm", "LlmInput0=sk-test", "LlmInput2=vendor/model-x",
                                        "LlmRow0", "LlmStart", "LlmInput0=sk-test", "LlmInput2=vendor/model-x", "LlmRow0",
                                        "LlmStart"}));
    run.port.view.playing = true;
    run.view.side_models = {"vendor/model-x", "vendor/model-x"};
    run.frames_for(3.0f);
    EXPECT_EQ(run.port.err,
              (std::vector<std::string>{"LLMTEST_RESULT OK: режим 4 стартовал (llm=vendor/model-x, llm2=vendor/model-x)"}));
}

TEST(LlmTest, WaitsEndInTheirFailureLinesAndTheDriverStops) {
    struct Case {
        const char* name;
        CatalogueStatus catalogue;
        float seconds;
        std::vector<std::string> err;
    };
    // Playing stays false, so no case reaches a game. 35 s lies inside the 40 s catalogue wait,
    // and 47 s is past it with room for the menu presses. A failed catalogue is waited out just
    // like a pending one.
    const Case cases[] = {
        {"catalogue failing, 35 s", CatalogueStatus::Failed, 35.0f, {}},
        {"catalogue failing", CatalogueStatus::Failed, 47.0f, {"LLMTEST_RESULT FAIL: каталог не загрузился за 40 с"}},
        {"catalogue pending", CatalogueStatus::Pending, 47.0f, {"LLMTEST_RESULT FAIL: каталог не загрузился за 40 с"}},
        {"no game within 90 s (no key)", CatalogueStatus::Loaded, 100.0f, {"LLMTEST_RESULT FAIL: игра не стартовала"}},
    };
    for (const Case& c : cases) {
        LlmTestLlmRun run(3);
        run.view.key.clear();
        run.view.catalogue = c.catalogue;
        run.frames_for(c.seconds);
        EXPECT_EQ(run.port.err, c.err) << c.name;
        EXPECT_EQ(run.driver.enabled, c.err.empty()) << c.name;
        const size_t pushes = run.port.pushed.size();
        run.frames_for(100.0f);
        // The case stopped at 35 s had no line yet and gets its one failure line during these
        // further 100 s; the others must not gain a second.
        EXPECT_EQ(run.port.err.size(), c.err.empty() ? 1u : c.err.size()) << c.name << ": one result line at most";
        if (!c.err.empty()) {
            EXPECT_EQ(run.port.pushed.size(), pushes) << c.name << ": nothing after the line";
        }
        EXPECT_FALSE(run.port.ended) << c.name;
    }
}

TEST(LlmTest, SwitchValues) {
    struct Case {
        std::optional<std::string> value;
        std::optional<uint8_t> mode;
    };
    // Modes 2 to 4 are accepted, also with a plus sign or a leading zero. Numbers outside that
    // range, other text, an empty value and an unset variable leave the driver disabled.
    const Case cases[] = {
        {"2", 2}, {"3", 3}, {"+3", 3}, {"03", 3}, {"4", 4}, {"1", std::nullopt}, {"5", std::nullopt},
        {"7", std::nullopt}, {"x", std::nullopt}, {"-3", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        env::Override v("VESK_LLMTEST", c.value);
        const LlmTestDriver d = LlmTestDriver::from_env();
        EXPECT_EQ(d.enabled, c.mode.has_value()) << c.value.value_or("(unset)");
        if (c.mode) {
            EXPECT_EQ(d.mode, *c.mode);
        }
        EXPECT_EQ(d.step, 0u);
    }
}

TEST(LlmTest, KeyFileTextIsTrimmedOfUnicodeSpace) {
    EXPECT_EQ(trim_unicode_space("  sk-1\n"), "sk-1");
    // Unicode spaces at both ends go, while the plain space inside the key stays.
    EXPECT_EQ(trim_unicode_space("\u00A0\u3000sk 2\u2009\r\n"), "sk 2");
    EXPECT_EQ(trim_unicode_space(" \t "), "");
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("llm_key_" + std::to_string(getpid()));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before read_llm_key opens it.
    std::ofstream(file) << "\n  sk-or-v1-abc \n";
    EXPECT_EQ(read_llm_key(file.string()), "sk-or-v1-abc");
    std::filesystem::remove(file);
    EXPECT_EQ(read_llm_key(file.string()), "") << "no file: an empty key";

    env::Override unset("VESK_LLMMODEL", std::nullopt);
    EXPECT_EQ(llm_test_model(), "nemotron-3-super");
    env::Override set("VESK_LLMMODEL", " spaced ");
    EXPECT_EQ(llm_test_model(), " spaced ") << "not trimmed";
}

}  // namespace
}  // namespace vesk::demo_gates
