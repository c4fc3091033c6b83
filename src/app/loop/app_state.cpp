#include "connector/port_exchange.h"
#include "demo_gates/gate_records.h"
#include "llm_link/picker.h"
#include "app/app_state.h"
#include "audio/audio_system.h"

#include <algorithm>
#include <utility>

#include <cstdio>

#include "app/render/object_frame.h"
#include "app/render/effect_renderers.h"
#include "app/render/ground_renderers.h"
#include "app/render/world_renderers.h"
#include "core/log.h"
#include "files/file_read.h"
#include "savegame/codec.h"
#include "savegame/slots.h"
#include "platform/watchdog.h"
#include "platform/window_metrics.h"
#include "texture/render/equirect.h"

namespace vesk {
namespace {

constexpr uint64_t TILE_CACHE_BYTES = 16ull << 20;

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

void say(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

Result<SaveFile> load_slot_number(uint64_t slot) {
    return savegame::load_slot(static_cast<int>(std::min<uint64_t>(slot, INT32_MAX)));
}

// VESK_SAVESHOT: a slot number, else a save file's path.
Result<SaveFile> load_save_shot(const SaveShotSource& source) {
    if (const auto* slot = std::get_if<uint64_t>(&source)) return load_slot_number(*slot);
    auto bytes = files::read_file(std::get<std::string>(source), savegame::MAX_SAVE_FILE_BYTES);
    if (!bytes) return std::unexpected(Error(bytes.error()));
    auto decoded = savegame::decode(*bytes);
    if (!decoded) return fail("битый файл");
    return decoded;
}

std::string save_shot_text(const SaveShotSource& source) {
    if (const auto* slot = std::get_if<uint64_t>(&source)) return std::to_string(*slot);
    return std::get<std::string>(source);
}

// The start-up loads, each into the pending load; a later success replaces an earlier one.
void startup_loads(AppState& s, const StartupSwitches& sw) {
    if (sw.save_shot) {
        if (auto loaded = load_save_shot(*sw.save_shot)) s.pending_load = std::move(*loaded);
        else say(fmt::format("SAVESHOT: сейв «{}» не прочитан: {}", save_shot_text(*sw.save_shot), loaded.error().to_string()));
    }
    if (sw.gate_fp_slot) {
        if (auto loaded = load_slot_number(*sw.gate_fp_slot)) s.pending_load = std::move(*loaded);
        else say(fmt::format("GATEFP: сейв слот {} не прочитан: {}", *sw.gate_fp_slot, loaded.error().to_string()));
    }
    if (sw.load_slot) {
        const uint64_t slot = *sw.load_slot;
        if (auto loaded = load_slot_number(slot)) {
            say(fmt::format("LOADSLOT: продолжаем с сейва слота {} (тик {})", slot, loaded->tick));
            s.pending_load = std::move(*loaded);
        } else {
            say(fmt::format("LOADSLOT: сейв слот {} не прочитан: {}", slot, loaded.error().to_string()));
        }
    }
}

}  // namespace

Result<AppState> AppState::create(gpu::WindowHandle window, std::vector<std::string> args) {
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

    s.llm_base_url = llm_link::starting_base_url();
    s.platform = PlatformInfo::desktop(width, height, metrics.scale_factor);
    lg.info("{}", s.platform.describe());

    boot_clear(s.gpu);

    // Renderers built before the cameras, in this order: UiCanvas, ShadowMap, NightLamps,
    // GlobeRenderer (with the shadow map and the lamps), SkyRenderer, SelectionOverlay.
    {
        auto ui = UiCanvas::create(s.gpu);
        if (!ui) return std::unexpected(ui.error().context("interface canvas"));
        s.ui = std::move(*ui);
        s.ui.touch_layout = s.platform.kind == PlatformKind::Mobile;
        s.ui.ui_scale = s.platform.ui_scale();
    }
    if (auto world = app::create_world_renderers(s); !world) return std::unexpected(world.error());

    s.camera = Camera::create();
    s.camera.pan_inertia_near = static_cast<double>(loaded.pan_inertia_near) / 100.0;
    if (sw.altitude) s.camera.distance = s.camera.target_distance = *sw.altitude;
    s.menu_camera = Camera::create();
    s.menu_camera.distance = s.menu_camera.target_distance = 20'000'000.0;

    // Renderers built after the cameras, in this order: UnitRenderer (lamps, 14,288 instances),
    // RockRenderer (lamps, seed 42, 6,000 instances), HudDigits, MarkerRenderer, LaserRenderer,
    // BarRenderer, HopperRenderer, DustRenderer (mobile flag), BubbleRenderer, SiteMapRenderer,
    // TrackRenderer, BlobShadows, then the blit, then StructureRenderer (lamps), DepositRenderer.
    if (auto effects = app::create_effect_renderers(s); !effects) return std::unexpected(effects.error());
    if (auto ground = app::create_ground_renderers(s); !ground) return std::unexpected(ground.error());
    {
        auto blit = gpu::Blit::create(s.gpu);
        if (!blit) return std::unexpected(blit.error().context("blit"));
        s.blit = std::move(*blit);
    }
    // The three object renderers together, at the structure renderer's place.
    if (auto objects = app::create_object_renderers(s); !objects) return std::unexpected(objects.error());
    if (auto deposits = app::create_deposit_renderer(s); !deposits) return std::unexpected(deposits.error());

    // Detached on purpose: it must be able to end a process that hangs anywhere.
    if (sw.exit_after) platform::start_watchdog(*sw.exit_after);

    s.ai_smoke = sw.ai_smoke;
    s.pack = open_pack(loaded);
    if (s.pack) s.tile_cache.reset(new TileCache(TileCache::create(TILE_CACHE_BYTES)));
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
    // The self-test gate records are built here from their own variables, in this order: SaveGate,
    // HopNetGate, LlmHopGate, HopFpGate, BuildPadGate, FactoryUiGate, BarsGate, FuelGate, IsruGate,
    // PortWatch, ColonyWatch, ShadowStress.
    s.gates = demo_gates::GateRecords::from_env();
    const Instant now = std::chrono::steady_clock::now();
    s.frame_clock = s.fps_window_start = s.last_snapshot_at = now;
    s.started_at = s.stat_since = s.fpslog_since = now;
    s.interpolation.off = sw.no_interp;
    s.interpolation.debug = sw.interp_dbg;
    s.interpolation.stats.window_start = now;
    if (sw.autoplay) s.autoplay_started = now;
    s.switches = sw;
    // The command ports of VESK_CONNECT and VESK_CONNECT2; one that cannot listen is logged and left out.
    s.command_ports = connector::open_ports(sw.connect, sw.connect2);
    s.rendering_active = true;
    s.playing = false;
    s.view_mode = ViewMode::Strategic;
    s.settings = loaded;
    s.args = std::move(args);
    if (sw.world_at_start) {
        startup_loads(s, sw);
        s.start_world(false);
        s.playing = true;
    }
    s.set_scene_resolution();
    return s;
}

AppState::~AppState() {
    // Moved-from states hold no device.
    if (gpu.device.state()) {
        blit.release(gpu.device);
        app::release_object_renderers(*this);
        app::release_effect_renderers(*this);
        app::release_ground_renderers(*this);
        app::release_world_renderers(*this);
        gpu.device.release(surface_view);
        if (pack_surface) pack_surface->release(gpu.device);
        ui.release(gpu.device);
    }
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
