/*
 * Draws one frame of the menus: a slowly turning sky with the current screen over it. menu_frame
 * moves the menu camera, updates the sky, fills the interface canvas through draw_menu_screen and
 * uploads it, then record_menu_pass encodes both into a single render pass before the window image
 * is presented. If the window image or its view cannot be had, the frame is dropped.
 * ui_frame_start is separate and sets the layout and scale that the drawing code reads.
 */
#include "app/frame/menu_frame.h"

#include <cmath>

#include "app/render/world_renderers.h"
#include "app/interface/llm_picker_screen.h"
#include "app/interface/saves_screens.h"
#include "app/remote/net_frame.h"
#include "app/state/saves_menu_state.h"
#include "core/log.h"
#include "menu/main_menu.h"
#include "menu/net_screens.h"
#include "menu/pause_menu.h"
#include "menu/save_url.h"
#include "menu/storage_question.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"

namespace vesk::app {

DVec3 menu_camera_focus(float menu_time) {
    const double a = 0.02 * static_cast<double>(menu_time);
    // Dividing by 0.53 gives a unit vector, since 0.45² + 0.28² = 0.2809 = 0.53². The height stays
    // fixed while the angle grows by 0.02 rad a second, a full turn in about 314 s.
    return DVec3(0.45 * std::cos(a), 0.28, 0.45 * std::sin(a)) / 0.53;
}

void ui_frame_start(AppState& s, float dt) {
    s.ui.tick(dt);
    s.ui.touch_layout = s.platform.kind == PlatformKind::Mobile;
    s.ui.ui_scale = s.platform.ui_scale();
}

void draw_menu_screen(AppState& s) {
    const uint32_t w = s.gpu.config.width;
    const uint32_t h = s.gpu.config.height;
    switch (menu_screen(s)) {
        case MenuScreen::StorageQuestion: menu::draw_storage_question(s.ui, w, h, s.menu_time); break;
        case MenuScreen::Lobby:
            menu::draw_net_lobby(s.ui, w, h, s.menu_time,
                                 {.connected = s.net->connection != nullptr, .waiting = s.lobby->hosting,
                                  .status = s.lobby->status, .games = &s.lobby->games, .world_loaded = static_cast<bool>(s.terrain)});
            break;
        case MenuScreen::SaveUrl:
            menu::draw_save_url(s.ui, w, h, s.menu_time, s.import_url, s.saves_menu->status_line);
            break;
        case MenuScreen::ImportBrowser: draw_import_browser_screen(s); break;
        case MenuScreen::SaveLoad: draw_save_load_screen(s); break;
        case MenuScreen::Settings: draw_settings_screen(s); break;
        case MenuScreen::Picker: draw_llm_picker_screen(s); break;
        case MenuScreen::Modes: menu::draw_modes(s.ui, w, h, s.menu_time); break;
        case MenuScreen::Pause: menu::draw_pause_menu(s.ui, w, h, s.menu_time, network_match(s), s.quit_confirm); break;
        case MenuScreen::Main: menu::draw_main_menu(s.ui, w, h, s.menu_time); break;
        // Begins the canvas without drawing a screen, so a state with no menu screen of its own
        // shows just the background.
        default: s.ui.begin(w, h); break;
    }
}

Result<void> record_menu_pass(const gpu::Device& device, const gpu::Queue& queue, const UiCanvas& ui,
                              gpu::TextureView colour, gpu::TextureView resolve, gpu::TextureView depth,
                              const sky::SkyRenderer* sky) {
    auto encoder = device.create_command_encoder("menu-enc");
    {
        // The inner scope ends the pass before the encoder is finished; a pass still open at that
        // point would make the command buffer invalid.
        auto pass = encoder.begin_render_pass(
            {.label = "menu-pass",
             .color_attachments = {{.view = colour,
                                    .resolve_target = resolve,
                                    .load_op = gpu::LoadOp::Clear,
                                    .store_op = gpu::StoreOp::Store,
                                    .clear_value = {0.0, 0.0, 0.0, 1.0}}},
             .depth_stencil_attachment = gpu::RenderPassDepthAttachment{.view = depth, .depth_clear_value = 1.0f}});
        // The sky goes first so that the interface lies over it; without a sky the black clear
        // colour remains.
        if (sky) sky->draw(pass);
        ui.draw(pass);
    }
    auto commands = encoder.finish();
    if (!commands) return std::unexpected(commands.error());
    return queue.submit(*commands);
}

void menu_frame(AppState& s) {
    // Set before the sky update, so that the sky can follow this frame's camera and not the last
    // one's.
    s.menu_camera.focus = menu_camera_focus(s.menu_time);
    menu_sky_update(s);
    draw_menu_screen(s);
    // Must follow the drawing, which fills the canvas, and precede the submit that draws from the
    // uploaded data.
    s.ui.upload(s.gpu.queue);
    const gpu::Gpu& g = s.gpu;
    auto frame = g.surface.current_texture();
    if (!frame) {
        // A surface that lost its configuration gets it back; this frame is lost either way.
        (void)g.surface.configure(g.device, g.config);
        return;
    }
    // One view per window image, kept by the state: a menu frame makes no GPU object.
    auto view = s.surface_view_for(frame->texture);
    if (!view) {
        log::target("vesk::gpu").error("surface view: {}", view.error().to_string());
        return;
    }
    const bool msaa = g.sample_count > 1;
    // With multisampling the window's view is the resolve target of the shared multisample image;
    // without it the window is drawn directly and the resolve view stays empty.
    auto done = record_menu_pass(g.device, g.queue, s.ui, msaa ? g.msaa_target.view : *view,
                                 msaa ? *view : gpu::TextureView{}, g.depth_target.view, s.sky ? &*s.sky : nullptr);
    if (!done) log::target("vesk::gpu").error("{}", done.error().to_string());
    g.surface.present();
}

}  // namespace vesk::app
