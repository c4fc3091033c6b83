// The object renderers inside the game: playing frames of a started world with units,
// buildings and a hopper update and draw them in the world pass without a GPU error, and a
// unit and a building change the pixels of the world pass where they stand.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <unistd.h>

#include "app/app_state.h"
#include "app/render/object_frame.h"
#include "app/app_fixture.h"
#include "app/offscreen.h"
#include "app/render/world_renderers.h"
#include "app/state/object_renderers.h"
#include "core/env.h"
#include "core/log.h"
#include "geo/sphere.h"
#include "globe/globe_renderer.h"
#include "gpu/recording.h"
#include "sim_thread/sim_thread.h"

using namespace vesk;

namespace {

constexpr uint32_t WIDTH = 160;
constexpr uint32_t HEIGHT = 100;

class ObjectFrameFixture : public test::HiddenWindowState {
protected:
    ObjectFrameFixture() : HiddenWindowState("object_frame") {}

    void TearDown() override {
        if (state && state->sim_thread) state->sim_thread->stop();
        HiddenWindowState::TearDown();
    }

    // The state on a hidden window with a started world, not yet playing.
    AppState& build_world() {
        build(WIDTH, HEIGHT);
        state->start_world(false);
        EXPECT_TRUE(state->terrain && state->sim && state->objects);
        return *state;
    }

    env::Override no_cargo{"VESK_TESSCARGO", std::nullopt};
};

// The first live unit of side 0.
size_t first_own_unit(const WorldSnapshot& snap) {
    for (size_t i = 0; i < snap.normal.size(); ++i)
        if (snap.faction[i] == 0 && snap.state[i] != 3) return i;
    ADD_FAILURE() << "no unit of side 0";
    return 0;
}

// The point `east` metres east of `n` on the ground.
DVec3 object_frame_east_of(const DVec3& n, double east) {
    const TangentBasis b = tangent_basis(n);
    return offset_on_sphere(n, b.east, b.north, east / R, 0.0);
}

void look_down_at(AppState& s, const DVec3& focus, double distance) {
    s.camera.focus = focus;
    s.camera.distance = s.camera.target_distance = distance;
    s.camera.ground = s.terrain->height_at(focus);
}

// The pipelines the main pass sets, in order.
std::vector<gpu::RenderPipeline> main_pass_pipelines(const gpu::CommandBuffer& buffer) {
    std::vector<gpu::RenderPipeline> out;
    const gpu::RecordingStorage& rec = *buffer->storage;
    bool in_main = false;
    for (const gpu::Command& c : rec.commands) {
        if (auto* begin = std::get_if<gpu::CmdBeginPass>(&c)) in_main = rec.passes[begin->pass].label == "main-pass";
        if (auto* set = std::get_if<gpu::CmdSetPipeline>(&c); set && in_main) out.push_back(set->pipeline);
    }
    return out;
}

ptrdiff_t position_of(const std::vector<gpu::RenderPipeline>& list, gpu::RenderPipeline p) {
    const auto it = std::find(list.begin(), list.end(), p);
    return it == list.end() ? -1 : it - list.begin();
}

// The shadow passes and the main pass into a fresh window-sized texture, read back as RGBA.
std::vector<uint8_t> render_world(AppState& s) {
    gpu::TextureDesc desc;
    desc.label = "objects-cap";
    desc.size = {s.gpu.config.width, s.gpu.config.height, 1};
    desc.format = s.gpu.config.format;
    desc.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::RenderAttachment;
    auto tex = s.gpu.device.create_texture(desc);
    EXPECT_TRUE(tex.has_value());
    auto view = s.gpu.device.create_view(*tex);
    EXPECT_TRUE(view.has_value());
    auto enc = s.gpu.device.create_command_encoder("objects-enc");
    s.record_shadow_passes(enc);
    s.main_pass(enc, *view, gpu::TextureView{});
    auto commands = enc.finish();
    EXPECT_TRUE(commands.has_value()) << (commands ? "" : commands.error().to_string());
    auto submitted = s.gpu.queue.submit(*commands);
    EXPECT_TRUE(submitted.has_value()) << (submitted ? "" : submitted.error().to_string());
    std::vector<uint8_t> rgba = test::capture_rgba(s.gpu.device, s.gpu.queue, *tex);
    s.gpu.device.release(*view);
    s.gpu.device.release(*tex);
    return rgba;
}

// Pixels whose colour differs by more than one step in any channel.
size_t pixels_differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 1) {
                ++n;
                break;
            }
    return n;
}

bool differs_at(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t x, uint32_t y) {
    const test::Rgba8 p = test::pixel_at(a, WIDTH, x, y);
    const test::Rgba8 q = test::pixel_at(b, WIDTH, x, y);
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(p[c] - q[c]) > 1) return true;
    return false;
}

TEST_F(ObjectFrameFixture, PlayingFramesUpdateAndDrawUnitsBuildingsAndAHopperWithoutAGpuError) {
    AppState& s = build_world();
    const WorldSnapshot start = s.sim->snapshot();
    const DVec3 unit = start.normal[first_own_unit(start)];
    const DVec3 heading = tangent_basis(unit).north;
    const DVec3 pad = object_frame_east_of(unit, 30.0);
    s.sim->add_building(Building::create(BuildingKind::LandingPad, pad, heading, BuildingState::operational()));
    s.sim->add_building(
        Building::create(BuildingKind::Reactor, object_frame_east_of(unit, -25.0), heading, BuildingState::construction(0.5f)));
    ASSERT_EQ(s.sim->hoppers.size(), 1u);  // a ship lands on the side's first working pad
    look_down_at(s, unit, 60.0);
    s.playing = true;

    log::Capture log;
    for (int i = 0; i < 4; ++i) s.frame();
    ASSERT_TRUE(s.sim_thread.has_value());
    ASSERT_EQ(s.frame_laps.size(), 13u);  // the frames reached the renderer updates

    const app::ObjectRenderers& objects = *s.objects;
    EXPECT_GE(objects.units.near_count + objects.units.far_count, 1u);
    EXPECT_GE(s.frame_buildings.size(), 2u);
    EXPECT_EQ(objects.structures.batch.count, s.frame_buildings.size());
    EXPECT_EQ(objects.hoppers.count, 1u);
    EXPECT_EQ(s.unit_scale, objects.units.scale());  // the shadow casters' size
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;

    // In the world pass after the globe: the sky, units, structures, hoppers.
    auto image = s.gpu.surface.current_texture();
    ASSERT_TRUE(image.has_value());
    auto view = s.surface_view_for(image->texture);
    ASSERT_TRUE(view.has_value());
    auto enc = s.gpu.device.create_command_encoder("enc");
    s.record_frame_passes(enc, *view);
    auto buffer = enc.finish();
    ASSERT_TRUE(buffer.has_value());
    const std::vector<gpu::RenderPipeline> set = main_pass_pipelines(*buffer);
    const ptrdiff_t globe = position_of(set, s.globe->drawn);
    const ptrdiff_t sky = position_of(set, s.sky->pipeline);
    const ptrdiff_t units = position_of(set, objects.units.pipeline);
    const ptrdiff_t structures = position_of(set, objects.structures.pipeline);
    const ptrdiff_t rings = position_of(set, objects.structures.ring_pipeline);
    const ptrdiff_t hoppers = position_of(set, objects.hoppers.pipeline);
    EXPECT_GE(globe, 0);
    EXPECT_GT(sky, globe);  // only where the ground left the far plane
    EXPECT_GT(units, sky);
    EXPECT_GT(structures, units);
    EXPECT_GT(rings, structures);  // the reactor site's progress ring
    EXPECT_GT(hoppers, rings);
    EXPECT_TRUE(s.gpu.queue.submit(*buffer).has_value());
}

TEST_F(ObjectFrameFixture, AUnitAndABuildingShowWhereTheyStand) {
    AppState& s = build_world();
    const WorldSnapshot snap = s.sim->snapshot();
    const DVec3 unit = snap.normal[first_own_unit(snap)];
    s.sun = glm::vec3(unit);  // the sun overhead
    const uint32_t cx = WIDTH / 2, cy = HEIGHT / 2;

    // The start unit under a camera 14 m above it, drawn and then culled as dead.
    look_down_at(s, unit, 14.0);
    app::globe_update(s);
    app::unit_uniforms_step(s);
    app::walkable_surfaces_step(s);
    app::units_step(s, snap, snap.normal, snap.heading);
    ASSERT_EQ(s.objects->units.near_count, 1u);
    const std::vector<uint8_t> with_unit = render_world(s);
    WorldSnapshot none = snap;
    std::fill(none.state.begin(), none.state.end(), uint8_t{3});
    app::units_step(s, none, none.normal, none.heading);
    ASSERT_EQ(s.objects->units.near_count + s.objects->units.far_count, 0u);
    const std::vector<uint8_t> without_unit = render_world(s);
    EXPECT_TRUE(differs_at(with_unit, without_unit, cx, cy));
    EXPECT_GE(pixels_differing(with_unit, without_unit), 50u);

    // A standing reactor at the focus, seen from 60 m, against the same view without it.
    const DVec3 site = object_frame_east_of(unit, 3.0);
    look_down_at(s, site, 60.0);
    app::globe_update(s);
    app::structures_step(s);
    const std::vector<uint8_t> without_building = render_world(s);
    s.frame_buildings = {Building::create(BuildingKind::Reactor, site, tangent_basis(site).north,
                                          BuildingState::operational())};
    s.frame_building_anims.assign(1, app::BuildingAnim{});
    app::structures_step(s);
    ASSERT_EQ(s.objects->structures.batch.count, 1u);
    const std::vector<uint8_t> with_building = render_world(s);
    EXPECT_TRUE(differs_at(with_building, without_building, cx, cy));
    EXPECT_GE(pixels_differing(with_building, without_building), 200u);
}

}  // namespace
