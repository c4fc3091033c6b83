// The shot's warm-up keeps the ground (globe, sky) it drew: a frame whose ground inputs did not
// change copies it back instead of shading it again and shows the picture a whole frame draws;
// any change of what the ground reads makes the next frame draw it again.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "app/app_fixture.h"
#include "app/render/world_renderers.h"
#include "app/shots/shot.h"
#include "app/shots/shot_target.h"
#include "globe/globe_renderer.h"
#include "gpu/headless.h"
#include "shadow_map/shadow_map.h"
#include "simulation/snapshot.h"
#include "sky/sky.h"

namespace vesk {
namespace {

class ShotGroundKept : public test::HiddenWindowState {
protected:
    ShotGroundKept() : HiddenWindowState("shot_ground") {}

    void SetUp() override {
        HiddenWindowState::SetUp();
        s = &build(160, 100);
        snap.emplace(app::stage_world_shot(*s, 0));
        auto made = app::ShotTarget::create(s->gpu.device, "ground-test", s->gpu.config.width, s->gpu.config.height,
                                            s->gpu.config.format);
        ASSERT_TRUE(made.has_value());
        target = *made;
    }
    void TearDown() override {
        if (s) {
            warm.ground.release(s->gpu.device);
            target.release(s->gpu.device);
        }
        HiddenWindowState::TearDown();
    }

    void frame() { ASSERT_TRUE(app::shot_warmup_frame(*s, *snap, target.view, warm)); }

    // Warm-up frames until one copies the kept ground back (the first ones draw it while the
    // globe's cap settles); false when none did.
    bool until_reused() {
        for (int i = 0; i < 30; ++i) {
            const uint64_t before = warm.ground.reused;
            frame();
            if (warm.ground.reused > before) return true;
        }
        return false;
    }

    gpu::Image picture() const { return gpu::read_texture(s->gpu.device, s->gpu.queue, target.texture).value(); }

    AppState* s = nullptr;
    std::optional<WorldSnapshot> snap;
    app::ShotTarget target;
    app::ShotWarmState warm;
};

int worst_step(const gpu::Image& a, const gpu::Image& b) {
    EXPECT_EQ(a.bytes.size(), b.bytes.size());
    int worst = 0;
    for (size_t i = 0; i < std::min(a.bytes.size(), b.bytes.size()); ++i)
        worst = std::max(worst, std::abs(int(a.bytes[i]) - int(b.bytes[i])));
    return worst;
}

TEST_F(ShotGroundKept, AFrameOnTheKeptGroundShowsTheWholeFramesPicture) {
    ASSERT_TRUE(until_reused()) << "no warm-up frame kept the ground";
    const gpu::Image reused = picture();
    // The same frame drawn whole, in one pass, with the inputs the reused frame had.
    auto enc = s->gpu.device.create_command_encoder("whole");
    s->record_shadow_passes(enc);
    s->main_pass(enc, target.view, gpu::TextureView{});
    ASSERT_TRUE(s->gpu.queue.submit(enc.finish().value()));
    EXPECT_LE(worst_step(reused, picture()), 1);
    EXPECT_GT(warm.ground.drawn, 0u);
}

TEST_F(ShotGroundKept, AChangedGroundInputDrawsTheGroundAgain) {
    struct Case {
        const char* what;
        std::function<void(AppState&)> change;
        bool drawn;
    };
    const Case cases[] = {
        {"nothing changed", [](AppState&) {}, false},
        {"the camera moved", [](AppState& st) { st.camera.distance *= 1.05; }, true},
        {"the sun moved",
         [](AppState& st) {
             st.sun = glm::vec3(glm::rotate(glm::mat4(1.0f), 0.05f, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::vec4(st.sun, 0.0f));
         },
         true},
        {"the sky's time moved",
         [](AppState& st) {
             const sky::SkyBlock& w = st.sky->written;
             const sky::SkyBodies bodies{w.sun_dir, w.phobos, w.deimos, w.focus_up, w.params.y};
             ASSERT_TRUE(st.sky->update(st.gpu.queue, st.camera, st.surface_aspect(), w.params.x + 0.5f, bodies));
         },
         true},
        {"a detail window arrived",
         [](AppState& st) { ASSERT_TRUE(st.globe->upload_detail_window(st.gpu.queue, {}, 0.25f, 0.25f, 0.01f, 0.01f)); },
         true},
        {"the far shadow layer is drawn again", [](AppState& st) { st.shadows->cascades.far_redraw = true; }, true},
        {"a shadow caster moved",
         [](AppState& st) {
             st.shadows->push_unit(glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f),
                                   1.0f);
             ASSERT_TRUE(st.shadows->upload(st.gpu.queue));
         },
         true},
        {"the globe's cap was dropped", [](AppState& st) { app::forget_globe_cap(st); }, true},
    };
    ASSERT_TRUE(s->globe && s->sky && s->shadows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(until_reused());
        const uint64_t drawn = warm.ground.drawn, reused = warm.ground.reused;
        c.change(*s);
        frame();
        EXPECT_EQ(warm.ground.drawn, drawn + (c.drawn ? 1 : 0));
        EXPECT_EQ(warm.ground.reused, reused + (c.drawn ? 0 : 1));
    }
}

}  // namespace
}  // namespace vesk
