// The menu frame: which screen is drawn, the menu camera's turn and the menu pass.

#include "app/frame/menu_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/network_match.h"
#include "app/state/saves_menu_state.h"
#include "app/state/startup_switches.h"
#include "core/env.h"
#include "gpu/support.h"
#include "savegame/support.h"
#include "menu/main_menu.h"
#include "simulation/simulation.h"

namespace vesk::app {
namespace {

// Checks how the menu frame picks, draws and records its screen. menu_screen chooses one screen
// from flags in the AppState that may be set together, and draw_menu_screen draws the chosen one,
// so the cases set flags, draw, and compare the buttons registered on the canvas. The camera and
// the button flash are checked from times alone. The last case records the menu pass on a headless
// GPU device and reads the pixels back.
TEST(MenuFrame, ScreenFlagsTakePrecedenceInOrder) {
    AppState s;
    // With 2 neither the save nor the load screen is up, so the choice falls through to Main, or
    // to Pause once a terrain is loaded; 1 below gives SaveLoad.
    s.save_menu_mode = 2;
    EXPECT_EQ(menu_screen(s), MenuScreen::Main);
    s.modes_open = true;
    EXPECT_EQ(menu_screen(s), MenuScreen::Modes);
    s.lobby_open = true;  // the lobby beats the modes
    EXPECT_EQ(menu_screen(s), MenuScreen::Lobby);
    s.storage_question_open = true;
    EXPECT_EQ(menu_screen(s), MenuScreen::StorageQuestion);
    // A fresh state drops the flags raised above. The flags stay raised from here on, so each
    // later check shows that the newer screen beats the ones before it.
    AppState loaded;
    loaded.save_menu_mode = 2;
    loaded.terrain = Simulation::create(0, 7, glm::vec3(0.0f, 0.0f, 1.0f)).terrain;
    EXPECT_EQ(menu_screen(loaded), MenuScreen::Pause);
    loaded.save_menu_mode = 1;
    EXPECT_EQ(menu_screen(loaded), MenuScreen::SaveLoad);
    loaded.saves_menu->place = BrowsePlace::StartPlaces;  // the browser opens over the save screen
    EXPECT_EQ(menu_screen(loaded), MenuScreen::ImportBrowser);
    loaded.url_screen_open = true;
    EXPECT_EQ(menu_screen(loaded), MenuScreen::SaveUrl);
}

TEST(MenuFrame, SaveSettingsAndBrowserScreensFromTheState) {
    // The save screen names its folder, so a temporary data root keeps the test away from real
    // saves.
    test::TempDataRoot root;
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    s.save_menu_mode = 0;
    draw_menu_screen(s);
    ASSERT_EQ(s.ui.buttons.size(), 14u);  // ten slots, three actions, back
    // Slots are numbered from zero, so the tenth button is slot 9.
    EXPECT_EQ(s.ui.buttons[9].id, UiButton::save_load_slot(9));
    EXPECT_EQ(s.saves_menu->folder_line.rfind("СОХРАНЕНИЯ: ", 0), 0u);
    s.save_menu_mode = 2;
    s.settings_open = true;
    s.settings_screen.tab = 1;
    draw_menu_screen(s);
    // A stepper registers two buttons, which makes 4 + 4 * 2 + 1 = 13.
    ASSERT_EQ(s.ui.buttons.size(), 13u);  // four tabs, four steppers, back
    EXPECT_EQ(s.ui.buttons.back().id, UiButton(UiButton::SettingsBack));
    // settings_open is still true here, so the three buttons also show that the browser beats the
    // settings screen.
    s.saves_menu->place = BrowsePlace::StartPlaces;
    s.saves_menu->entries = {{"ПАПКА ИГРЫ", root.path(), true}};
    draw_menu_screen(s);
    EXPECT_EQ(s.ui.buttons.size(), 3u);
    EXPECT_EQ(s.ui.buttons[0].id, UiButton::browse_item(0));
}

// The ids as numbers in the order of registration, so a comparison catches a moved button as well
// as a missing one.
std::vector<uint8_t> registered(const UiCanvas& c) {
    std::vector<uint8_t> out;
    for (const UiRect& r : c.buttons) out.push_back(r.id.number());
    return out;
}

TEST(MenuFrame, LoadedWorldNotPlayedShowsThePauseMenuAndItsConfirmation) {
    AppState s;
    s.save_menu_mode = 2;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    s.terrain = Simulation::create(0, 7, glm::vec3(0.0f, 0.0f, 1.0f)).terrain;
    draw_menu_screen(s);
    EXPECT_EQ(registered(s.ui), (std::vector<uint8_t>{3, 59, 60, 72, 4}));
    // The local match switch (the command ports' fog of war) keeps saving and loading.
    {
        // The override is needed only while the switches are read; the flag copied into the state
        // outlasts it.
        env::Override local_match("VESK_MATCH", "1");
        s.match_flag = StartupSwitches::from_env().match_flag;
    }
    ASSERT_TRUE(s.match_flag);
    draw_menu_screen(s);
    EXPECT_EQ(registered(s.ui), (std::vector<uint8_t>{3, 59, 60, 72, 4}));
    EXPECT_EQ(s.ui.buttons[1].id, UiButton(UiButton::SaveMenuOpen));  // "СОХРАНИТЬ ИГРУ"
    // Joining drops 59 and 60, the save and load buttons, and keeps the rest in order. The match
    // stays joined for the remaining checks.
    test::join_network_match(s, 0);  // a network match has no saving or loading
    draw_menu_screen(s);
    EXPECT_EQ(registered(s.ui), (std::vector<uint8_t>{3, 72, 4}));
    // The confirmation replaces the pause buttons instead of adding to them, so only its own two
    // can be clicked.
    s.quit_confirm = true;
    draw_menu_screen(s);
    EXPECT_EQ(registered(s.ui), (std::vector<uint8_t>{7, 8}));
    s.quit_confirm = false;
    // The modes screen also beats the pause menu of a loaded world, not just the main menu.
    s.modes_open = true;
    draw_menu_screen(s);
    EXPECT_EQ(s.ui.buttons.size(), 5u);
}

// Measured from the x axis towards z. Only differences between two results are used, so the choice
// of zero does not matter.
double longitude_deg(const DVec3& v) { return std::atan2(v.z, v.x) * 180.0 / 3.14159265358979323846; }

// Half a turn in 157.08 s is about 0.02 radians a second, as 157.08 * 0.02 = 3.1416. The absolute
// value hides the direction and also the jump at 180 degrees, since a difference of -180 or +180
// gives the same number. An unchanged y means the camera turns about the y axis and keeps its
// latitude.
TEST(MenuFrame, MenuCameraHasTurnedHalfWayAfter157Seconds) {
    const DVec3 start = menu_camera_focus(0.0f);
    const DVec3 later = menu_camera_focus(157.08f);
    EXPECT_NEAR(glm::length(start), 1.0, 1e-12);
    double turn = std::fabs(longitude_deg(later) - longitude_deg(start));
    EXPECT_NEAR(turn, 180.0, 1e-3);
    EXPECT_DOUBLE_EQ(later.y, start.y);
}

// The flash outlives the first 0.1 s and is over by 0.2 s, so it depends on the time passed in and
// not on the number of frames.
TEST(MenuFrame, UiFrameStartRunsTheFlashDown) {
    AppState s;
    s.ui.click(UiButton::MenuPlay);
    ui_frame_start(s, 0.1f);
    EXPECT_TRUE(s.ui.pressed);
    ui_frame_start(s, 0.1f);
    EXPECT_FALSE(s.ui.pressed);
}

// These are references to a shared headless device and queue, so a test has to release what it
// creates.
struct MenuPass : ::testing::Test {
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
};

TEST_F(MenuPass, ClearsToOpaqueBlackAndDrawsTheCanvas) {
    const uint32_t W = 64, H = 48;
    // CopySrc is needed because the pixels are copied out of this texture after the pass.
    auto colour = device.create_texture({.label = "menu-colour",
                                         .size = {W, H, 1},
                                         .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                         .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc})
                      .value();
    auto colour_view = device.create_view(colour).value();
    auto depth = device.create_texture({.label = "menu-depth",
                                        .size = {W, H, 1},
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .usage = gpu::TextureUsage::RenderAttachment})
                     .value();
    auto depth_view = device.create_view(depth).value();
    UiCanvas ui = UiCanvas::create(device, gpu::TextureFormat::Rgba8UnormSrgb, 1).value();

    // Nothing is drawn between begin and upload: even with an empty canvas the pass has to clear
    // the target to black with full alpha.
    ui.begin(W, H);
    ui.upload(queue);
    ASSERT_TRUE(record_menu_pass(device, queue, ui, colour_view, {}, depth_view));
    auto empty = gpu::read_texture(device, queue, colour).value();
    for (uint32_t y = 0; y < H; y += 7)
        for (uint32_t x = 0; x < W; x += 7) EXPECT_EQ(gpu::test::pixel(empty, x, y), (gpu::test::Rgba{0, 0, 0, 255}));

    menu::draw_main_menu(ui, W, H, 0.0f);
    ui.upload(queue);
    ASSERT_TRUE(record_menu_pass(device, queue, ui, colour_view, {}, depth_view));
    auto drawn = gpu::read_texture(device, queue, colour).value();
    // Counts pixels whose blue is above zero. The clear leaves blue at 0, so such a pixel comes
    // from the canvas.
    int lit = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) lit += gpu::test::pixel(drawn, x, y)[2] > 0;
    EXPECT_GT(lit, 0);

    // Views go before the textures they belong to.
    ui.release(device);
    device.release(colour_view);
    device.release(colour);
    device.release(depth_view);
    device.release(depth);
}

}  // namespace
}  // namespace vesk::app
