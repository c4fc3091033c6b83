/*
 * Checks the logic behind the model picker and the lobby without any screen. Both work on a plain
 * state struct that the calls change in place: a refusal or a success shows up in its status text,
 * and later calls depend on what earlier ones left there. Starting a game returns the commanders
 * to create, while the lobby hands its protocol lines to a callback, which the test collects in a
 * vector.
 */
#include <gtest/gtest.h>

#include "core/env.h"
#include "llm_link/picker.h"

namespace vesk::llm_link {
namespace {

// Only the middle entry passes the free filter, and only the first has its last flag set, which is
// expected back as image_input.
std::vector<ModelEntry> catalog() {
    return {{"vendor/big", 131072, false, true}, {"Other/Model:free", 8192, true, false}, {"solo", 4096, false, false}};
}

TEST(LlmPicker, MaskKeyAndLabels) {
    EXPECT_EQ(mask_key("abcdefghijkl"), "************");
    // Thirteen characters is the shortest key shown in part: the first 8 and last 4 would already
    // give away all of a 12-character one. Spaces around the key are removed before counting.
    EXPECT_EQ(mask_key("abcdefghijklm"), "abcdefgh...jklm");
    EXPECT_EQ(mask_key("   "), "");
    EXPECT_EQ(mask_key(" abc "), "***");
    EXPECT_EQ(side_label("vendor/model"), "model");
    EXPECT_EQ(side_label("a/b/c"), "c");
    EXPECT_EQ(side_label("solo"), "solo");
}

TEST(LlmPicker, StartingAddressFromTheEnvironment) {
    {
        env::Override set("VESK_LLM_BASE_URL", " http://127.0.0.1:5/api/v1 ");
        EXPECT_EQ(starting_base_url(), "http://127.0.0.1:5/api/v1");
    }
    {
        // A blank value counts as unset, so the default address is used.
        env::Override blank("VESK_LLM_BASE_URL", "  ");
        EXPECT_EQ(starting_base_url(), DEFAULT_LLM_BASE_URL);
    }
    env::Override unset("VESK_LLM_BASE_URL", std::nullopt);
    EXPECT_EQ(starting_base_url(), DEFAULT_LLM_BASE_URL);
}

TEST(LlmPicker, SearchAndFreeFilter) {
    // The search ignores case, as "model" finds "Other/Model:free". The results are positions in
    // the full catalogue, not in the filtered list.
    EXPECT_EQ(filtered_model_indices(catalog(), "model", false), (std::vector<uint64_t>{1}));
    EXPECT_EQ(filtered_model_indices(catalog(), "", true), (std::vector<uint64_t>{1}));
    EXPECT_EQ(filtered_model_indices(catalog(), "l", false), (std::vector<uint64_t>{1, 2}));
}

// One state is carried through the refusals: each step repairs what the last status complained
// about and runs into the next check, so the order of the steps matters.
TEST(LlmPicker, StartRefusalsAndModes) {
    const auto list = catalog();
    PickerState p;
    p.base_url = " http://h/api/v1 ";
    EXPECT_TRUE(start_llm_game(p, true, &list).commanders.empty());
    EXPECT_EQ(p.status, "МИР УЖЕ ЗАГРУЖЕН - ПЕРЕЗАПУСТИ ИГРУ");
    p.key = "  ";
    start_llm_game(p, false, &list);
    EXPECT_EQ(p.status, "ВСТАВЬ API-КЛЮЧ");
    p.key = " sk ";
    start_llm_game(p, false, &list);
    EXPECT_EQ(p.status, "ВЫБЕРИ МОДЕЛЬ ИЗ СПИСКА");
    p.selection = 0;
    // A catalogue that has not arrived gives the same refusal as no selection, even though an
    // index is already set.
    start_llm_game(p, false, nullptr);  // still fetching
    EXPECT_EQ(p.status, "ВЫБЕРИ МОДЕЛЬ ИЗ СПИСКА");

    // Mode 3 needs a single model, which plays side 1, so the world starts at once. The key and
    // address come back without their outer spaces.
    p.mode = 3;
    auto started = start_llm_game(p, false, &list);
    ASSERT_EQ(started.commanders.size(), 1u);
    EXPECT_TRUE(started.start_world);
    EXPECT_EQ(started.commanders[0].side, 1);
    EXPECT_EQ(started.commanders[0].choice.model_id, "vendor/big");
    EXPECT_EQ(started.commanders[0].choice.key, "sk");
    EXPECT_EQ(started.commanders[0].choice.base_url, "http://h/api/v1");
    EXPECT_TRUE(started.commanders[0].choice.image_input);

    PickerState four = p;
    four.mode = 4;
    four.side = 0;
    four.search = "vendor";
    four.selection = 0;
    // In mode 4 the first call only stores the choice of side 0 and moves on to side 1. Search and
    // selection are cleared, so the second side has to pick for itself.
    auto first = start_llm_game(four, false, &list);
    EXPECT_FALSE(first.start_world);
    EXPECT_EQ(four.status, "ТЕПЕРЬ ПРОВАЙДЕР И МОДЕЛЬ СТОРОНЫ 2");
    EXPECT_EQ(four.side, 1);
    EXPECT_TRUE(four.search.empty());
    EXPECT_FALSE(four.selection);
    four.selection = 2;
    four.key = "other";
    // The second call returns both commanders together, each with the model chosen in its own
    // turn.
    auto second = start_llm_game(four, false, &list);
    ASSERT_EQ(second.commanders.size(), 2u);
    EXPECT_EQ(second.game_mode, 4);
    EXPECT_EQ(second.commanders[0].side, 0);
    EXPECT_EQ(second.commanders[0].choice.model_id, "vendor/big");
    EXPECT_EQ(second.commanders[1].side, 1);
    EXPECT_EQ(second.commanders[1].choice.model_id, "solo");
    EXPECT_EQ(second.commanders[1].choice.key, "other");
}

TEST(LlmLobby, HostOnceAndJoinOnlyListedGames) {
    LobbyState l;
    std::vector<std::string> sent;
    auto send = [&](const std::string& line) { sent.push_back(line); };
    lobby_host(l, false, send);
    EXPECT_TRUE(sent.empty());  // no connection yet
    l.connected = true;
    lobby_host(l, false, send);
    // The repeated call sends nothing: the state remembers that a game is already hosted.
    lobby_host(l, false, send);
    EXPECT_EQ(sent, (std::vector<std::string>{"HOST"}));
    EXPECT_EQ(l.status, "ИГРА СОЗДАНА: ЖДЁМ СОПЕРНИКА");
    l.games = {{11, "A"}, {12, "B"}};
    // Index 3 is past the two listed games, so no line goes out.
    lobby_join(l, 3, false, send);
    EXPECT_EQ(sent.size(), 1u);
    // The index picks the row, but the line carries that game's id: row 1 is sent as 12.
    lobby_join(l, 1, false, send);
    EXPECT_EQ(sent.back(), "JOIN 12");
    EXPECT_EQ(l.status, "ВХОДИМ В ИГРУ B…");
    // Row 0 is valid, so it is the loaded world alone that blocks the join.
    lobby_join(l, 0, true, send);
    EXPECT_EQ(l.status, "СНАЧАЛА ВЫЙДИ В ГЛАВНОЕ МЕНЮ (МИР ЕЩЁ ЗАГРУЖЕН)");
    EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
}  // namespace vesk::llm_link
