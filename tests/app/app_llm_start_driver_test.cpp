// The LLM-start driver in the whole application: from the main menu it walks the modes page
// and the picker through the bus against the scripted provider on 127.0.0.1, and reports the
// game it started without ending the process.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "app/loop/app.h"
#include "app/app_fixture.h"
#include "core/env.h"
#include "demo_gates/gate_records.h"
#include "llm_link/fake_llm_server.h"
#include "savegame/support.h"

using namespace vesk;

namespace {


constexpr const char* APP_LLM_START_DRIVER_WAIT = R"({"choices":[{"message":{"role":"assistant","content":"WAIT"}}]})";
constexpr const char* DUMMY_KEY = "sk-or-v1-dummy-for-the-start-driver";

// The working folder of the game, with the driver's key file below it.
class KeyFolder {
public:
    explicit KeyFolder(std::string_view name)
        : old_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() / fmt::format("vesk_llmtest_{}_{}", name, ::getpid())) {
        std::filesystem::create_directories(path_ / "works/secrets");
        std::ofstream(path_ / "works/secrets/openrouter.key") << "  " << DUMMY_KEY << "\n";
        std::filesystem::current_path(path_);
    }
    ~KeyFolder() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::filesystem::path old_;
    std::filesystem::path path_;
};

}  // namespace

TEST(AppLlmGame, StartDriverReachesTheGameOfEachModeThroughTheMenus) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Case {
        const char* value;
        const char* ok_line;
        size_t model_fetches_with_key;  // one per side chosen
    };
    const Case cases[] = {
        {"2", "LLMTEST_RESULT OK: режим 2 стартовал (llm=vendor/commander, llm2=)", 1},
        {"+3", "LLMTEST_RESULT OK: режим 3 стартовал (llm=, llm2=vendor/commander)", 1},
        {"4", "LLMTEST_RESULT OK: режим 4 стартовал (llm=vendor/commander, llm2=vendor/commander)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        test::FakeLlmServer server;
        server.script("/api/v1/models",
                      {{200, R"({"data":[{"id":"other/small","context_length":8192},{"id":"vendor/commander","context_length":131072}]})"}});
        server.script("/api/v1/chat/completions", {{200, APP_LLM_START_DRIVER_WAIT}});
        test::WindowedAppEnv windowed;
        env::Override no_loadslot("VESK_LOADSLOT", std::nullopt);
        env::Override base_url("VESK_LLM_BASE_URL", server.base() + "/api/v1");
        env::Override driver("VESK_LLMTEST", c.value);
        env::Override model("VESK_LLMMODEL", "commander");
        test::TempDataRoot root;
        KeyFolder folder(c.value);

        testing::internal::CaptureStderr();
        bool reported = false;
        {
            App app;
            EventLoop loop;
            test::resume_app(app, loop);
            ASSERT_TRUE(app.state.has_value());
            // The driver ends itself, by the limits of its own clock (the frames' time, at most
            // 0.1 s a frame): no wall-clock bound here, which a slow machine's frames would outrun.
            while (app.state->gates->llm_test.enabled) {
                test::redraw_app(app, loop);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            reported = !app.state->gates->llm_test.enabled;
            // A few playing frames more: the driver stays quiet and the process goes on.
            for (int i = 0; i < 3; ++i) test::redraw_app(app, loop);
            EXPECT_TRUE(app.state->playing);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(reported);
        EXPECT_NE(err.find(c.ok_line), std::string::npos) << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
        EXPECT_EQ(err.find("LLMTEST_RESULT FAIL"), std::string::npos);
        size_t keyed = 0;
        for (const auto& r : server.requests())
            if (r.target.ends_with("/models") && r.header("Authorization") == fmt::format("Bearer {}", DUMMY_KEY)) ++keyed;
        EXPECT_GE(keyed, c.model_fetches_with_key) << "the key file's text, trimmed, reaches the provider";
    }
}
