/*
 * Works the model picker through button presses and typed-text commands against a local fake
 * provider, which counts the requests for its model list. Opening the picker starts a fetch that
 * finishes later, so tests wait for it before relying on the rows. Page, selection, filter, side
 * and status all live in AppState, where each press changes them and the tests read them back.
 * Start either leaves a reason in llm_status or, with two models, first stores side 0's choice and
 * asks for the other side's. The test about leaving a game skips the picker and starts the
 * commanders directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <glm/geometric.hpp>

#include "app/interface/llm_picker_actions.h"
#include "app/hud/side_labels.h"
#include "app/remote/llm_sides.h"
#include "llm_link/fake_llm_server.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using test::FakeLlmServer;

// Sorted by context length: "big/model" (131072), "vendor/small:free" (8192), "tiny" (4096).
constexpr const char* MODELS =
    R"({"data":[{"id":"vendor/small:free","context_length":8192},{"id":"big/model","context_length":131072},)"
    R"({"id":"tiny","context_length":4096}]})";

// Presses act at once, unlike LlmInput commands, which wait on the bus until bus_exec.
void press(AppState& app, UiButton id) { app.apply_ui_action(id, CommandOrigin::pc()); }

// Polls for about 5 seconds at most (1000 × 5 ms) and then returns false, so a fetch that never
// starts or never ends fails the test instead of hanging it.
bool wait_loaded(const AppState& app) {
    for (int i = 0; i < 1000; ++i) {
        const auto* fetch = app.llm_catalog->current();
        if (fetch != nullptr && fetch->finished()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A picker opened on the fake provider with its catalogue loaded and a key typed.
struct Picker {
    // Declared before app, so it is destroyed after it and is still there while the app shuts
    // down.
    FakeLlmServer server;
    AppState app;
    explicit Picker(UiButton mode = UiButton::ModeLlmVsAi) {
        // The answer has to be scripted before the mode button is pressed, because that press
        // sends the request. The picker adds "/models" to the base address itself.
        server.script("/api/v1/models", {{200, MODELS}});
        app.llm_base_url = server.base() + "/api/v1";
        app.llm_key = "sk-picker-test-key";
        press(app, mode);
        // An ASSERT cannot be used in a constructor, so a failed load is recorded here and the
        // test goes on.
        EXPECT_TRUE(wait_loaded(app));
    }
};

TEST(LlmPickerActions, ModeButtonsOpenThePickerAndFetchTheCatalogueOnce) {
    struct Case {
        UiButton button;
        uint8_t mode;
    };
    for (const Case c : {Case{UiButton::ModeLlmVsAi, 2}, Case{UiButton::ModePlayerVsLlm, 3}, Case{UiButton::ModeLlmVsLlm, 4}}) {
        // A new server for each mode, so its request count starts from zero.
        Picker p(c.button);
        EXPECT_TRUE(p.app.llm_picker_open);
        EXPECT_EQ(p.app.llm_picker.mode, c.mode);
        EXPECT_EQ(p.app.llm_picker.side, 0);
        EXPECT_TRUE(p.app.llm_status.empty());
        // Reopening with the same address keeps the list; a new mode does not fetch again.
        press(p.app, UiButton::LlmBack);
        EXPECT_FALSE(p.app.llm_picker_open);
        press(p.app, c.button);
        EXPECT_EQ(p.server.count("/api/v1/models"), 1u);
        press(p.app, UiButton::LlmRetry);
        // Waiting for the second fetch to finish makes sure its request has reached the server
        // before it is counted.
        ASSERT_TRUE(wait_loaded(p.app));
        EXPECT_EQ(p.server.count("/api/v1/models"), 2u);
    }
}

TEST(LlmPickerActions, AddressIsTrimmedAndAnAddressOfSlashesIsRefused) {
    FakeLlmServer server;
    server.script("/api/models", {{200, MODELS}});
    AppState app;
    // Outer spaces and trailing slashes are cut before "/models" is added, which gives
    // ".../api/models" and not ".../api////models".
    app.llm_base_url = "  " + server.base() + "/api///  ";
    press(app, UiButton::ModeLlmVsAi);
    ASSERT_NE(app.llm_catalog->current(), nullptr);
    EXPECT_EQ(app.llm_catalog->current()->url(), server.base() + "/api/models");
    ASSERT_TRUE(wait_loaded(app));
    EXPECT_EQ(server.count("/api/models"), 1u);

    AppState empty;
    // Nothing is left once the slashes are cut, so no fetch starts and the status asks for an
    // address.
    empty.llm_base_url = "///";
    press(empty, UiButton::ModeLlmVsAi);
    EXPECT_EQ(empty.llm_status, "ВВЕДИ URL ПРОВАЙДЕРА");
    EXPECT_EQ(empty.llm_catalog->current(), nullptr);
}

TEST(LlmPickerActions, PagesRowsAndTheFreeFilter) {
    Picker p;
    AppState& app = p.app;
    press(app, UiButton::LlmPrev);
    EXPECT_EQ(app.llm_picker.page, 0u);
    for (int i = 0; i < 3; ++i) press(app, UiButton::LlmNext);  // past the last page
    // Next does not stop at the last page, so this is page 3. With six rows to a page, row 2 gives
    // 3 × 6 + 2 = 20, a position stored even though the list has three entries.
    press(app, UiButton::LlmRow2);
    EXPECT_EQ(app.llm_picker.selection, 20u);
    press(app, UiButton::LlmPrev);
    EXPECT_EQ(app.llm_picker.page, 2u);

    // A selection is a position in the filtered list, so it would point at another model after the
    // filter changes; page and selection are therefore reset.
    press(app, UiButton::LlmFree);
    EXPECT_TRUE(app.llm_picker.free_only);
    EXPECT_EQ(app.llm_picker.page, 0u);
    EXPECT_FALSE(app.llm_picker.selection);
    // The result holds indices into the sorted catalogue, where "vendor/small:free" is number 1.
    EXPECT_EQ(app::picker_filtered_indices(app), (std::vector<uint64_t>{1}));
    press(app, UiButton::LlmFree);
    EXPECT_EQ(app::picker_filtered_indices(app), (std::vector<uint64_t>{0, 1, 2}));

    // A search typed in capitals is stored lower-case and sends the picker back to its first row.
    press(app, UiButton::LlmNext);
    // Selects position 1 × 6 + 1 = 7 on page 1, so the reset after the search can be seen.
    press(app, UiButton::LlmRow1);
    app.bus.push(cmd::LlmInput{2, "SMALL"}, CommandOrigin::pc());
    app.bus_exec();
    EXPECT_EQ(app.llm_search, "small");
    EXPECT_EQ(app.llm_picker.page, 0u);
    EXPECT_FALSE(app.llm_picker.selection);
    EXPECT_EQ(app::picker_filtered_indices(app), (std::vector<uint64_t>{1}));

    press(app, UiButton::LlmFocusUrl);
    // The focus numbers match the field numbers of LlmInput: 0 is the key, 1 the address and 2 the
    // search.
    EXPECT_EQ(app.llm_focus, 1);
    press(app, UiButton::LlmFocusSearch);
    EXPECT_EQ(app.llm_focus, 2);
    press(app, UiButton::LlmFocusKey);
    EXPECT_EQ(app.llm_focus, 0);
}

// Submitting the address already in use skips the delayed refresh that a changed address
// schedules. The second request comes from this, the first from opening the picker.
TEST(LlmPickerActions, EnterOnTheUnchangedAddressFetchesAtOnce) {
    Picker p;
    AppState& app = p.app;
    press(app, UiButton::LlmNext);
    press(app, UiButton::LlmRow0);
    app.bus.push(cmd::LlmInput{1, app.llm_base_url}, CommandOrigin::pc());
    app.bus_exec();
    EXPECT_FALSE(app.llm_refresh_due);
    EXPECT_EQ(app.llm_picker.page, 0u);
    EXPECT_FALSE(app.llm_picker.selection);
    ASSERT_TRUE(wait_loaded(app));
    EXPECT_EQ(p.server.count("/api/v1/models"), 2u);
}

TEST(LlmPickerActions, StartRefusalsLeaveThePickerOpen) {
    {
        Picker p;
        // A key made of spaces counts as no key. A row is selected as well, so only the key can be
        // the reason.
        p.app.llm_key = "   ";
        press(p.app, UiButton::LlmRow0);
        press(p.app, UiButton::LlmStart);
        EXPECT_EQ(p.app.llm_status, "ВСТАВЬ API-КЛЮЧ");
        EXPECT_TRUE(p.app.llm_picker_open);
    }
    {
        Picker p;
        press(p.app, UiButton::LlmStart);
        EXPECT_EQ(p.app.llm_status, "ВЫБЕРИ МОДЕЛЬ ИЗ СПИСКА");
        // On page 0 this stores selection 3, while valid positions run from 0 to 2; Start treats
        // it like no selection at all.
        press(p.app, UiButton::LlmRow3);  // past the three entries
        press(p.app, UiButton::LlmStart);
        EXPECT_EQ(p.app.llm_status, "ВЫБЕРИ МОДЕЛЬ ИЗ СПИСКА");
        EXPECT_TRUE(p.app.llm_picker_open);
        EXPECT_FALSE(p.app.playing);
    }
    {
        Picker p;
        // Key and row are both valid here, so the loaded world alone causes the refusal.
        p.app.sim = Simulation::create(2, 7, glm::vec3(glm::normalize(DVec3(0.3, 0.2, 0.9))));
        press(p.app, UiButton::LlmRow0);
        press(p.app, UiButton::LlmStart);
        EXPECT_EQ(p.app.llm_status, "МИР УЖЕ ЗАГРУЖЕН - ПЕРЕЗАПУСТИ ИГРУ");
        EXPECT_FALSE(p.app.llm_side_records[0]);
    }
    {
        // A closed picker ignores the start.
        Picker p;
        press(p.app, UiButton::LlmRow0);
        press(p.app, UiButton::LlmBack);
        press(p.app, UiButton::LlmStart);
        EXPECT_TRUE(p.app.llm_status.empty());
    }
}

// With a model on each side, Start is pressed once per side. The first press only stores side 0's
// model, key and address, then clears the search and the selection for side 1.
TEST(LlmPickerActions, LlmVsLlmFirstStartKeepsSideZerosChoice) {
    Picker p(UiButton::ModeLlmVsLlm);
    AppState& app = p.app;
    app.bus.push(cmd::LlmInput{2, "big"}, CommandOrigin::pc());
    app.bus_exec();
    press(app, UiButton::LlmRow0);
    press(app, UiButton::LlmStart);
    EXPECT_EQ(app.llm_status, "ТЕПЕРЬ ПРОВАЙДЕР И МОДЕЛЬ СТОРОНЫ 2");
    EXPECT_EQ(app.llm_picker.side, 1);
    EXPECT_FALSE(app.llm_picker.selection);
    EXPECT_TRUE(app.llm_search.empty());
    EXPECT_TRUE(app.llm_picker_open);
    EXPECT_FALSE(app.playing);
    ASSERT_TRUE(app.llm_picker.first_side);
    EXPECT_EQ(app.llm_picker.first_side->model_id, "big/model");
    EXPECT_EQ(app.llm_picker.first_side->key, "sk-picker-test-key");
    EXPECT_EQ(app.llm_picker.first_side->base_url, p.server.base() + "/api/v1");
    // No commander record exists yet, since side 1 has not been chosen.
    EXPECT_FALSE(app.llm_side_records[0]);

    // Choosing the mode again forgets it.
    press(app, UiButton::ModeLlmVsLlm);
    EXPECT_EQ(app.llm_picker.side, 0);
    EXPECT_FALSE(app.llm_picker.first_side);
}

TEST(LlmPickerActions, LeavingTheGameMidRequestEndsItsCommanders) {
    // One provider each: the stand-in answers one request at a time.
    FakeLlmServer first, second;
    // The last value delays each answer by 60,000 ms, so both requests are still open when the
    // game is left.
    for (FakeLlmServer* server : {&first, &second})
        server->script("/v1/chat/completions", {{200, R"({"choices":[]})", "", 60'000}});
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("vesk_llm_leave_" + std::to_string(::getpid()));
    AppState app;
    llm_link::StartOutcome start;
    start.game_mode = 4;
    start.commanders = {{0, {first.base() + "/v1", "k", "a/one", false}}, {1, {second.base() + "/v1", "k", "b/two", false}}};
    app::start_llm_commanders(app, start, dir.string());
    WorldSnapshot snap;
    // A single unit of side 0 is enough for both commanders to send a request.
    snap.tick = 15;
    snap.normal.push_back(DVec3(0.0, 0.0, 1.0));
    snap.faction.push_back(0);
    snap.state.push_back(0);
    app::offer_llm_observations(app, snap, std::nullopt);
    // Waits up to about 5 seconds for both requests; leaving earlier would not test the case of a
    // request under way.
    for (int i = 0; i < 500 && first.requests().size() + second.requests().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(first.requests().size() + second.requests().size(), 2u);  // both answers are a minute away
    app.return_to_main_menu();
    EXPECT_FALSE(app.llm_side_records[0]);
    EXPECT_FALSE(app.llm_side_records[1]);
    EXPECT_FALSE(app::llm_side_label(app, 0));
    // Removed only after the commanders have ended, since they were given this directory.
    std::filesystem::remove_all(dir);
}

TEST(LlmPickerActions, PasteWithoutAClipboardOnlyReports) {
    AppState app;
    app.llm_focus = 1;
    press(app, UiButton::LlmPaste);
    EXPECT_EQ(app.llm_status, "БУФЕР ПУСТ ИЛИ НЕДОСТУПЕН");
    // Without clipboard text no LlmInput is put on the bus, so the focused address field keeps its
    // value.
    EXPECT_TRUE(app.bus.take().empty());
}

}  // namespace
}  // namespace vesk
