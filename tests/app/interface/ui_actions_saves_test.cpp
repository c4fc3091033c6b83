// Presses of the save/load screen, the import browser and the save-by-link screen, each under
// a private data root: what is saved, loaded, imported and shown.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "app/ground_points.h"
#include "app/network_match.h"
#include "app/frame/menu_frame.h"
#include "app/interface/ui_actions_menus.h"
#include "app/state/saves_menu_state.h"
#include "core/env.h"
#include "core/log.h"
#include "savegame/codec.h"
#include "savegame/http_fixture.h"
#include "savegame/slots.h"
#include "savegame/support.h"
#include "sim_thread/sim_thread.h"

namespace vesk {
namespace {

// Goes through the general press entry of AppState, so the routing to the right screen handler is
// tested along with the handler.
void ui_actions_saves_press(AppState& s, UiButton id) { s.apply_ui_action(id, CommandOrigin::pc()); }

// Starts a running simulation thread from the same arguments on each call. The tests stop the
// thread themselves before they read the slots or the save results.
sim_thread::SimThread small_game() {
    return sim_thread::SimThread::spawn(Simulation::create(0, 7, glm::vec3(test::SITE)), sim_thread::WorldOrigin{});
}

// Puts raw bytes into a slot file without the encoder, so a test can plant a file that is not a
// valid save. Slots count from 0 here, while the player's messages count from 1.
void write_slot(const test::TempDataRoot& root, int slot, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(root.saves());
    test::write_file(root.saves() / savegame::slot_file_name(slot), bytes);
}

// Three bytes are no readable save, yet they must make a slot count as taken: the import looks for
// a missing file, not for a broken one. The same bytes later show that nothing was overwritten.
void fill_all_slots(const test::TempDataRoot& root) {
    for (int i = 0; i < savegame::SLOT_COUNT; ++i) write_slot(root, i, {1, 2, 3});
}

// The default name depends on the clock, so the test cannot know it beforehand. It notes the time
// before the press and after the write, then accepts the default name of any second in between.
TEST(SavePresses, ANameOfSpacesSavesUnderTheDefaultNameAndClosesTheScreen) {
    test::TempDataRoot root;
    AppState s;
    s.sim_thread = small_game();
    ui_actions_saves_press(s, UiButton::SaveMenuOpen);
    EXPECT_EQ(s.save_menu_mode, 1);
    s.save_name = "   ";
    const uint64_t before = savegame::unix_now();
    // The same slot button saves in mode 1 and loads in mode 0. Index 2 is the third slot, hence
    // the 3 in the message, and a successful request closes the screen (mode 2).
    ui_actions_saves_press(s, UiButton::save_load_slot(2));
    EXPECT_EQ(s.status_message, "ИГРА СОХРАНЕНА В СЛОТ 3");
    EXPECT_FLOAT_EQ(s.status_timer, 3.5f);
    EXPECT_EQ(s.save_menu_mode, 2);
    s.sim_thread->stop();  // every requested save is written
    const uint64_t after = savegame::unix_now();
    auto saved = savegame::load_slot(2);
    ASSERT_TRUE(saved) << saved.error().to_string();
    bool default_named = false;
    // Both ends are included: with before = 100 and after = 102 the names for 100, 101 and 102 are
    // tried. The tick comes from the save itself, since the simulation's tick at the press is not
    // known here.
    for (uint64_t t = before; t <= after; ++t) default_named |= saved->name == savegame::default_name_at(saved->tick, t);
    EXPECT_TRUE(default_named) << saved->name;
}

// Three states, each lacking one condition for saving: no simulation thread, a network match, a
// closed screen. In the first two the screen must also stay open, and none may show a message.
TEST(SavePresses, NothingIsSavedInANetworkMatchWithoutASimulationThreadOrWhileClosed) {
    test::TempDataRoot root;
    AppState none;
    none.save_menu_mode = 1;
    ui_actions_saves_press(none, UiButton::save_load_slot(0));
    EXPECT_EQ(none.save_menu_mode, 1);
    EXPECT_TRUE(none.status_message.empty());

    AppState net;
    net.sim_thread = small_game();
    // The match is joined with a simulation thread already in place, so the match alone is what
    // blocks the save.
    test::join_network_match(net, 0);
    net.save_menu_mode = 1;
    ui_actions_saves_press(net, UiButton::save_load_slot(0));
    AppState closed;
    closed.sim_thread = small_game();
    closed.save_menu_mode = 2;
    ui_actions_saves_press(closed, UiButton::save_load_slot(0));
    // Both threads are stopped before the disk is checked: a save requested by mistake would be
    // written by then, and slot 0 would have a path.
    net.sim_thread->stop();
    closed.sim_thread->stop();
    EXPECT_TRUE(net.status_message.empty());
    EXPECT_TRUE(closed.status_message.empty());
    EXPECT_EQ(net.save_menu_mode, 1);
    EXPECT_FALSE(savegame::slot_path(0));
}

// The file exists but does not decode, which gets the same message as an empty slot. The player
// reads slot 5 while the log has index 4, and the screen stays in mode 0 so another slot can be
// picked.
TEST(LoadPresses, ABadSlotWarnsAndAlertsWithTheScreenOpen) {
    test::TempDataRoot root;
    write_slot(root, 4, {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'});
    log::Capture cap;
    AppState s;
    ui_actions_saves_press(s, UiButton::LoadMenuOpen);
    ui_actions_saves_press(s, UiButton::save_load_slot(4));
    EXPECT_EQ(s.status_message, "СЛОТ 5 ПУСТ ИЛИ ПОВРЕЖДЁН");
    EXPECT_FLOAT_EQ(s.status_timer, 2.5f);
    EXPECT_EQ(s.save_menu_mode, 0);
    EXPECT_TRUE(cap.contains("слот 4: "));
    EXPECT_FALSE(s.playing);
}

TEST(LoadPresses, AGoodLoadDuringPlayEndsTheGameAndStartsTheLoadedOne) {
    test::TempDataRoot root;
    AppState s;
    // The first game exists just to fill slot 1 through the normal save press. It is stopped
    // before load_slot, because the write is finished by then.
    s.sim_thread = small_game();
    s.save_name = "ЗАСТАВА";
    s.save_menu_mode = 1;
    ui_actions_saves_press(s, UiButton::save_load_slot(1));
    s.sim_thread->stop();
    ASSERT_TRUE(savegame::load_slot(1));

    // A game in progress, with messages that must not greet the loaded one.
    s.sim_thread = small_game();
    // Gives the running game a terrain of its own; with an empty reference the later comparison
    // with old_terrain would hold for any new world.
    s.terrain = Simulation::create(0, 7, glm::vec3(test::SITE)).terrain;
    const TerrainRef old_terrain = s.terrain;
    // Both message places are filled, the general status and the save menu's notice, because
    // starting the loaded game has to clear the texts and timers of both.
    s.status_message = "СТАРОЕ";
    s.status_timer = 2.0f;
    s.saves_menu->notice_message = "ЗАМЕТКА";
    s.saves_menu->notice_timer = 1.0f;
    ui_actions_saves_press(s, UiButton::LoadMenuOpen);
    ui_actions_saves_press(s, UiButton::save_load_slot(1));
    EXPECT_EQ(s.save_menu_mode, 2);
    EXPECT_TRUE(s.playing);
    EXPECT_TRUE(s.terrain);
    EXPECT_NE(s.terrain, old_terrain);  // the old world was dropped and a new one started
    EXPECT_FALSE(s.pending_load);       // the world start took the pending save
    EXPECT_TRUE(s.status_message.empty());
    EXPECT_EQ(s.status_timer, 0.0f);
    EXPECT_TRUE(s.saves_menu->notice_message.empty());
    EXPECT_EQ(s.saves_menu->notice_timer, 0.0f);
    if (s.sim_thread) s.sim_thread->stop();
}

// The refusal is tried on both import routes, the file browser and the link. Each must report the
// full slots and close its own screen.
TEST(ImportPresses, TenFullSlotsRefuseWithoutImportingAndCloseTheBrowser) {
    test::TempDataRoot root;
    fill_all_slots(root);
    AppState s;
    ui_actions_saves_press(s, UiButton::SaveImportBrowse);
    EXPECT_EQ(s.saves_menu->place, BrowsePlace::StartPlaces);
    // A file that exists: an import call would have said something else.
    test::write_file(root.path() / "x.sav", savegame::encode(test::sample_save()));
    // The listing is set by hand so that row 0 is surely the valid save, whatever the start places
    // hold on this machine.
    s.saves_menu->entries = {{"x.sav", root.path() / "x.sav", false}};
    ui_actions_saves_press(s, UiButton::browse_item(0));
    EXPECT_EQ(s.saves_menu->status_line, "ВСЕ 10 СЛОТОВ ЗАНЯТЫ — ОСВОБОДИ ОДИН");
    EXPECT_EQ(s.saves_menu->place, BrowsePlace::Closed);
    EXPECT_TRUE(s.saves_menu->entries.empty());
    EXPECT_EQ(test::read_file(root.saves() / savegame::slot_file_name(0)), (std::vector<uint8_t>{1, 2, 3}));

    // Mode 0 and the open link screen are set together: the link screen is shown first, and once
    // it closes the save screen underneath appears with the refusal.
    s.save_menu_mode = 0;
    s.url_screen_open = true;
    s.saves_menu->status_line.clear();
    // The expected text is the full-slots message and not a failed link, so the slots have to be
    // checked before the link's result matters.
    s.import_url = "http://127.0.0.1:1/x.sav";
    ASSERT_EQ(app::menu_screen(s), app::MenuScreen::SaveUrl);
    ui_actions_saves_press(s, UiButton::UrlConfirm);
    EXPECT_EQ(s.saves_menu->status_line, "ВСЕ 10 СЛОТОВ ЗАНЯТЫ — ОСВОБОДИ ОДИН");
    EXPECT_FALSE(s.url_screen_open);
    EXPECT_EQ(app::menu_screen(s), app::MenuScreen::SaveLoad);  // the save screen shows the status
}

// Slot 0 is taken by a one-byte file, so the first free index is 1, shown to the player as slot 2.
TEST(ImportPresses, AFileIntoTheFirstFreeSlot) {
    test::TempDataRoot root;
    write_slot(root, 0, {1});
    test::write_file(root.path() / "x.sav", savegame::encode(test::sample_save()));
    AppState s;
    ui_actions_saves_press(s, UiButton::SaveImportBrowse);
    s.saves_menu->entries = savegame::list_dir(root.path());
    s.saves_menu->place = BrowsePlace::Folder;
    // The row is found by name, so the test does not rely on the listing's order or on what else
    // is in the folder. If the file is missing, row ends equal to the size and the assert stops
    // the test before the press.
    size_t row = 0;
    while (row < s.saves_menu->entries.size() && s.saves_menu->entries[row].name != "x.sav") ++row;
    ASSERT_LT(row, s.saves_menu->entries.size());
    ui_actions_saves_press(s, UiButton::browse_item(static_cast<uint8_t>(row)));
    EXPECT_EQ(s.saves_menu->status_line, "ИМПОРТ: «База «Север» 01» → СЛОТ 2");
    EXPECT_EQ(s.saves_menu->place, BrowsePlace::Closed);
}

// Walks the browser upwards, past the end of its list, back down and out. Place, folder and
// entries have to change together, or a row press would act on a listing that is no longer shown.
TEST(BrowsePresses, UpFromTheTopAndRowsPastTheListing) {
    test::TempDataRoot root;
    AppState s;
    ui_actions_saves_press(s, UiButton::SaveImportBrowse);
    // The number of start places depends on the machine, so it is recorded here and compared after
    // the way back.
    const size_t places = s.saves_menu->entries.size();
    s.saves_menu->place = BrowsePlace::Folder;
    s.saves_menu->folder = "/";
    // Emptied so that the later count can be right only if going up builds the list of start
    // places again.
    s.saves_menu->entries.clear();
    ui_actions_saves_press(s, UiButton::BrowseUp);
    EXPECT_EQ(s.saves_menu->place, BrowsePlace::StartPlaces);
    EXPECT_EQ(s.saves_menu->entries.size(), places);

    std::filesystem::create_directories(root.path() / "inner");
    s.saves_menu->place = BrowsePlace::Folder;
    s.saves_menu->folder = root.path() / "inner";
    // A folder with a parent stays in folder mode and lists that parent, unlike the root above,
    // which leads to the start places.
    ui_actions_saves_press(s, UiButton::BrowseUp);
    EXPECT_EQ(s.saves_menu->place, BrowsePlace::Folder);
    EXPECT_EQ(s.saves_menu->folder, root.path());
    ASSERT_FALSE(s.saves_menu->entries.empty());
    EXPECT_EQ(s.saves_menu->entries[0].name, "inner");

    const auto entries = s.saves_menu->entries;
    const auto folder = s.saves_menu->folder;
    // With n entries the valid rows are 0 to n - 1, so row n is the first one past the end. The
    // press must leave the folder and its listing as they were.
    ui_actions_saves_press(s, UiButton::browse_item(static_cast<uint8_t>(entries.size())));
    EXPECT_EQ(s.saves_menu->folder, folder);
    EXPECT_EQ(s.saves_menu->entries.size(), entries.size());
    ui_actions_saves_press(s, UiButton::browse_item(0));  // into the folder
    EXPECT_EQ(s.saves_menu->folder, root.path() / "inner");

    // Cancel closes the link screen as well as the browser, so both are open before the press.
    s.url_screen_open = true;
    ui_actions_saves_press(s, UiButton::BrowseCancel);
    EXPECT_EQ(s.saves_menu->place, BrowsePlace::Closed);
    EXPECT_FALSE(s.url_screen_open);
}

TEST(LinkPresses, ALinkIsImportedIntoTheFirstFreeSlot) {
    test::TempDataRoot root;
    test::LocalHttpServer server;
    test::HttpResponse save;
    save.body = savegame::encode(test::sample_save());
    server.route("/a.sav", save);
    AppState s;
    ui_actions_saves_press(s, UiButton::SaveImportUrl);
    EXPECT_TRUE(s.url_screen_open);
    // The spaces and the line break stand for a carelessly pasted link; confirming has to trim
    // them before the request.
    s.import_url = "  " + server.url("/a.sav") + "\n";
    ui_actions_saves_press(s, UiButton::UrlConfirm);
    EXPECT_EQ(s.saves_menu->status_line, "ЗАГРУЖЕНО: «База «Север» 01» → СЛОТ 1");
    EXPECT_FALSE(s.url_screen_open);
    EXPECT_TRUE(savegame::load_slot(0));

    // An unsupported scheme must give a readable refusal. Just the start of the line is compared,
    // since the reason follows it. The link screen is already closed here, and the confirm still
    // answers in the status line.
    s.import_url = "ftp://example/a.sav";
    ui_actions_saves_press(s, UiButton::UrlConfirm);
    EXPECT_EQ(s.saves_menu->status_line.rfind("ССЫЛКА НЕ ОТКРЫЛАСЬ: ", 0), 0u) << s.saves_menu->status_line;
}

// SDL's clipboard needs the video subsystem, so these tests hold it for their duration. SDL counts
// the holders, which is why the quit pairs with this init and may leave video running.
struct Clipboard : ::testing::Test {
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    // Video may stay up for later tests (another holder of the subsystem), and the clipboard with
    // it: leave it empty, as a test that pastes nothing expects.
    void TearDown() override {
        // Has to come before the quit, because the clipboard cannot be set once video is down.
        SDL_SetClipboardText("");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Line breaks of both kinds are trimmed along with spaces. A clipboard of spaces must replace the
// old link with an empty one, not leave it standing.
TEST_F(Clipboard, PasteTrimsTheLinkAndSpacesEmptyIt) {
    AppState s;
    s.import_url = "old";
    SDL_SetClipboardText("  \n https://example.org/save.sav \r\n ");
    ui_actions_saves_press(s, UiButton::UrlPaste);
    EXPECT_EQ(s.import_url, "https://example.org/save.sav");
    SDL_SetClipboardText("    ");
    ui_actions_saves_press(s, UiButton::UrlPaste);
    EXPECT_EQ(s.import_url, "");
}

// The line is made when the load screen opens. The check for the folder name guards against a line
// that has no backslash merely because the path is missing.
TEST(SavesFolderLine, UsesForwardSlashes) {
    test::TempDataRoot root;
    AppState s;
    ui_actions_saves_press(s, UiButton::LoadMenuOpen);
    EXPECT_EQ(s.saves_menu->folder_line.rfind("СОХРАНЕНИЯ: ", 0), 0u);
    EXPECT_EQ(s.saves_menu->folder_line.find('\\'), std::string::npos);
    EXPECT_NE(s.saves_menu->folder_line.find("saves"), std::string::npos) << s.saves_menu->folder_line;
    ui_actions_saves_press(s, UiButton::SaveLoadBack);
    EXPECT_EQ(s.save_menu_mode, 2);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// A save is announced when it is requested and written later on the simulation thread. A failure
// therefore arrives as a second message, which show_save_results fetches and puts over the first.
TEST(SaveResults, AFailedWriteReachesThePlayerAfterTheRequestTimeAlert) {
    // A data root that is a file: the saves folder cannot be made.
    test::TempDataRoot root;
    const std::filesystem::path blocked = root.path() / "not_a_folder";
    test::write_file(blocked, {1});
    env::Override data("VESK_DATA_DIR", blocked.string());
    log::Capture cap;
    AppState s;
    s.sim_thread = small_game();
    s.save_menu_mode = 1;
    ui_actions_saves_press(s, UiButton::save_load_slot(2));
    EXPECT_EQ(s.status_message, "ИГРА СОХРАНЕНА В СЛОТ 3");
    // Stopping first makes sure the failed write has left its result, so one call to
    // show_save_results is enough to find it.
    s.sim_thread->stop();
    app::show_save_results(s);
    EXPECT_EQ(s.status_message.rfind("СОХРАНЕНИЕ слота 3 не удалось: ", 0), 0u) << s.status_message;
    EXPECT_FLOAT_EQ(s.status_timer, 3.5f);
    EXPECT_TRUE(cap.contains("СОХРАНЕНИЕ слота 2 не удалось: "));  // the log keeps the slot from 0
    s.status_message.clear();
    app::show_save_results(s);  // drained: nothing twice
    EXPECT_TRUE(s.status_message.empty());
}

// The save is requested from the thread directly, as an autosave, so no press sets a message
// first. Index 9 is shown as slot 10, and the alert lasts 2.5 seconds where the player's own save
// gets 3.5.
TEST(SaveResults, AFailedAutosaveShowsForTwoAndAHalfSeconds) {
    test::TempDataRoot root;
    AppState s;
    sim_thread::SpawnOptions refused;
    refused.copier = nullptr;  // the thread's own refusal: no copy of the world
    s.sim_thread = sim_thread::SimThread::spawn(Simulation::create(0, 7, glm::vec3(test::SITE)),
                                                sim_thread::WorldOrigin{}, refused);
    s.sim_thread->request_save(9, "АВТО", DVec3(0, 1, 0), 100.0, sim_thread::SaveAsker::Autosave);
    s.sim_thread->stop();
    app::show_save_results(s);
    EXPECT_EQ(s.status_message, "СОХРАНЕНИЕ слота 10 не удалось: копия мира недоступна");
    EXPECT_FLOAT_EQ(s.status_timer, 2.5f);
}

}  // namespace
}  // namespace vesk
