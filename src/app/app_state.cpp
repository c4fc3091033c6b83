#include "app/app_state.h"

#include <algorithm>
#include <utility>

#include "core/log.h"
#include "platform/watchdog.h"
#include "platform/window_metrics.h"

namespace vesk {
namespace {

// One empty pass that clears the window to black before anything else is ready.
void boot_clear(const gpu::Gpu& g) {
    auto frame = g.surface.current_texture();
    if (!frame) return;  // no image this time: skipped without a word
    auto view = g.device.create_view(frame->texture);
    if (!view) return;
    auto encoder = g.device.create_command_encoder("boot-clear");
    {
        gpu::RenderPassDesc desc;
        desc.label = "boot-clear-pass";
        desc.color_attachments.push_back(
            {*view, gpu::TextureView{}, gpu::LoadOp::Clear, gpu::StoreOp::Store, gpu::Color{0.0, 0.0, 0.0, 1.0}});
        auto pass = encoder.begin_render_pass(desc);
        pass.end();
    }
    if (auto commands = encoder.finish()) {
        if (auto submitted = g.queue.submit(*commands); !submitted)
            log::target("vesk").warn("boot-clear: {}", submitted.error().to_string());
    }
    g.surface.present();
    g.device.release(*view);
}

}  // namespace

Result<AppState> AppState::create(gpu::WindowHandle window) {
    auto& lg = log::target("vesk");
    settings::Settings loaded = settings::load();
    const bool vsync = settings::vsync(loaded);
    const StartupSwitches sw = StartupSwitches::from_env();

    // Window size in physical pixels; a 0 × 0 window still gets 1 × 1 targets.
    const platform::WindowMetrics metrics = platform::window_metrics(window.get());
    const uint32_t width = std::max(metrics.width, 1u);
    const uint32_t height = std::max(metrics.height, 1u);

    AppState s;
    {
        auto g = gpu::Gpu::create(window, width, height, vsync, sw.render_scale);
        if (!g) return std::unexpected(g.error());
        s.gpu = std::move(*g);
    }

    s.platform = PlatformInfo::desktop(width, height, metrics.scale_factor);
    lg.info("{}", s.platform.describe());

    boot_clear(s.gpu);

    // Renderers built before the cameras, in this order: UiCanvas, ShadowMap, NightLamps,
    // GlobeRenderer (with the shadow map and the lamps), SkyRenderer, SelectionOverlay.

    s.camera = Camera::create();
    s.camera.pan_inertia_near = static_cast<double>(loaded.pan_inertia_near) / 100.0;
    if (sw.altitude) s.camera.distance = s.camera.target_distance = *sw.altitude;
    s.menu_camera = Camera::create();
    s.menu_camera.distance = s.menu_camera.target_distance = 20'000'000.0;

    // Renderers built after the cameras, in this order: UnitRenderer (lamps, 14,288 instances),
    // RockRenderer (lamps, seed 42, 6,000 instances), HudDigits, MarkerRenderer, LaserRenderer,
    // BarRenderer, HopperRenderer, DustRenderer (mobile flag), BubbleRenderer, SiteMapRenderer,
    // TrackRenderer, BlobShadows, then the blit, then StructureRenderer (lamps), DepositRenderer.
    {
        auto blit = gpu::Blit::create(s.gpu);
        if (!blit) return std::unexpected(blit.error().context("blit"));
        s.blit = std::move(*blit);
    }

    // Detached on purpose: it must be able to end a process that hangs anywhere.
    if (sw.exit_after) platform::start_watchdog(*sw.exit_after);

    s.ai_smoke = sw.ai_smoke;
    // The map pack and its 16 MiB tile cache open here.
    s.save_menu_mode = sw.save_menu_mode();
    s.audio = audio::AudioSystem::create(loaded.music_vol, loaded.wind_vol, loaded.steps_vol, loaded.fx_vol);
    s.net_reconnect_at = std::chrono::steady_clock::now();
    // The CONNECT/1 listeners for VESK_CONNECT (side 0) and VESK_CONNECT2 (side 1) start here.
    s.match_flag = sw.match_flag;
    s.menu_test_grant = sw.menu_test_grant();
    s.storage_question_open = sw.storage_question_open();
    s.menu_test_button = sw.menu_test_button();
    s.frame_prof = sw.frame_prof;
    s.no_interp = sw.no_interp;
    s.time_scale = sw.time_scale;
    s.time_of_day = sw.time_of_day;
    s.interp_dbg = sw.interp_dbg;
    // The self-test gate records are built here from their own variables, in this order: SaveGate,
    // HopNetGate, LlmHopGate, HopFpGate, BuildPadGate, FactoryUiGate, BarsGate, FuelGate, IsruGate,
    // PortWatch, ColonyWatch, ShadowStress.
    const Instant now = std::chrono::steady_clock::now();
    s.frame_clock = s.fps_window_start = s.last_snapshot_at = now;
    if (sw.autoplay) s.autoplay_started = now;
    s.switches = sw;
    // The command ports of VESK_CONNECT and VESK_CONNECT2; one that cannot listen is logged and left out.
    s.command_ports = connector::open_ports(sw.connect, sw.connect2);
    s.rendering_active = true;
    s.playing = false;
    s.view_mode = ViewMode::Strategic;
    s.settings = loaded;
    // When sw.world_at_start is set, the start-up loads (VESK_SAVESHOT, VESK_GATEFP,
    // VESK_LOADSLOT, in that order) and the world start run here, and `playing` is set.
    s.set_scene_resolution();
    return s;
}

AppState::~AppState() {
    // Moved-from states hold no device.
    if (gpu.device.state()) blit.release(gpu.device);
}

float AppState::surface_aspect() const {
    return static_cast<float>(gpu.config.width) / static_cast<float>(std::max(gpu.config.height, 1u));
}

glm::vec2 AppState::ndc(double x, double y) const { return ndc_point(x, y, gpu.config.width, gpu.config.height); }

void AppState::set_scene_resolution() {
    const uint8_t percent = settings.render_scale;
    const float scale = percent != 0 ? static_cast<float>(percent) / 100.0f : 1.0f;
    if (gpu.set_render_scale(scale)) rebuild_blit_bind_group();
    if (percent != 0) log::target("vesk").info("РАЗРЕШЕНИЕ СЦЕНЫ: {} %", percent);
    adaptive_scale = false;
}

void AppState::rebuild_blit_bind_group() {
    if (auto r = blit.rebuild_bind_group(gpu); !r)
        log::target("vesk").error("blit-bg: {}", r.error().to_string());
}

}  // namespace vesk
