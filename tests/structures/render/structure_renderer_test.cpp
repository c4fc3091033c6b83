// Buildings on the GPU, seen from straight above with the sun overhead, against a CPU
// evaluation of the building shader at pixels chosen on flat, unanimated faces: the unpowered
// warning, the translucent ghost and the construction rigging.

#include <algorithm>
#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "gpu/render_target.h"
#include "lights/night_lamps.h"
#include "mesh/primitives.h"
#include "structures/kind_meshes.h"
#include "structures/render/structure_renderer.h"

namespace vesk::structures {
namespace {

using namespace gpu;
using gpu::test::Rgba;
using gpu::test::srgb;

// Pixels along each side of the square target. Over 20 m that makes one pixel 0.3125 m wide.
constexpr uint32_t S = 64;
constexpr float HALF = 10.0f;  // the view spans ±10 m
const Terrain STRUCTURE_RENDERER_FLAT = Terrain::flat_terrain();
const DVec3 UP{0.0, 1.0, 0.0};
// The extra 0.05 m equals the lift an instance gets above flat ground, so mesh coordinates times
// the scales are view coordinates directly.
const DVec3 EYE = UP * (R + 0.05);  // the building's base is the origin of the view

// From 30 m above, image right = +x, image down = +z.
glm::mat4 top_view() {
    // The camera looks along −y, so +y can't serve as its up vector; −z is used instead, which
    // puts +z toward the bottom of the image. The ZO variant maps depth to 0..1.
    return glm::orthoRH_ZO(-HALF, HALF, -HALF, HALF, 0.1f, 100.0f) *
           glm::lookAt(glm::vec3(0.0f, 30.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

// One triangle crossing the vertical line through a point. uniform means its three vertices agree
// in colour, normal and anim, so the first vertex stands for the whole face.
struct Layer {
    const MeshVertex* v = nullptr;
    float y = 0.0f;
    bool uniform = false;
};

// Every triangle over the world point (x, z), in draw order, with its height there.
std::vector<Layer> layers_at(const Mesh& m, KindScales s, float x, float z) {
    // Unlike top_triangle, this applies no rigging filter and keeps hidden layers, since a
    // translucent building can show more than its topmost face.
    std::vector<Layer> out;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const MeshVertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]], &m.vertices[m.indices[t + 2]]};
        glm::vec3 p[3];
        for (int i = 0; i < 3; ++i) p[i] = {v[i]->pos.x * s.horizontal, v[i]->pos.y * s.vertical, v[i]->pos.z * s.horizontal};
        // Twice the signed area of the triangle seen from above. Vertical faces come out near 0
        // and are skipped below, which also protects the divisions by d.
        const float d = (p[1].x - p[0].x) * (p[2].z - p[0].z) - (p[2].x - p[0].x) * (p[1].z - p[0].z);
        if (std::abs(d) < 1e-9f) continue;
        // Barycentric weights in the xz plane. For corners (0,0), (2,0), (0,2) and the point (0.5,
        // 0.5), d is 4 and the weights are 0.5, 0.25 and 0.25. Dividing by the signed d makes the
        // inside test work for either winding.
        const float a = ((p[1].x - x) * (p[2].z - z) - (p[2].x - x) * (p[1].z - z)) / d;
        const float b = ((p[2].x - x) * (p[0].z - z) - (p[0].x - x) * (p[2].z - z)) / d;
        const float c = 1.0f - a - b;
        if (a < 0 || b < 0 || c < 0) continue;
        out.push_back({v[0], a * p[0].y + b * p[1].y + c * p[2].y,
                       v[0]->color == v[1]->color && v[0]->color == v[2]->color && v[0]->normal == v[1]->normal &&
                           v[0]->normal == v[2]->normal && v[0]->anim == v[1]->anim && v[0]->anim == v[2]->anim});
    }
    return out;
}

struct Hit {
    const MeshVertex* v = nullptr;  // first vertex of the topmost triangle
    bool uniform = false;           // its three vertices share colour, normal and anim
};

// The topmost triangle under the world point (x, z) of a building standing at the origin,
// skipping parts the shader drops (rigging outside construction) or moves (gates, rotors).
Hit top_triangle(const Mesh& m, KindScales s, float x, float z, bool show_rigging) {
    // Stays without a vertex when nothing covers the point, so callers must check v before reading
    // it.
    Hit best;
    float best_y = -1e9f;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const MeshVertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]], &m.vertices[m.indices[t + 2]]};
        // anim.x above 1.5 marks rigging. Moving parts pass through here; chosen_pixels rejects
        // them by anim.z and anim.w.
        if (v[0]->anim.x > 1.5f && !show_rigging) continue;
        glm::vec3 p[3];
        for (int i = 0; i < 3; ++i) p[i] = {v[i]->pos.x * s.horizontal, v[i]->pos.y * s.vertical, v[i]->pos.z * s.horizontal};
        const float d = (p[1].x - p[0].x) * (p[2].z - p[0].z) - (p[2].x - p[0].x) * (p[1].z - p[0].z);
        if (std::abs(d) < 1e-9f) continue;
        const float a = ((p[1].x - x) * (p[2].z - z) - (p[2].x - x) * (p[1].z - z)) / d;
        const float b = ((p[2].x - x) * (p[0].z - z) - (p[0].x - x) * (p[2].z - z)) / d;
        const float c = 1.0f - a - b;
        if (a < 0 || b < 0 || c < 0) continue;
        const float y = a * p[0].y + b * p[1].y + c * p[2].y;
        // At equal height the earlier triangle stays, as with a depth test that demands strictly
        // nearer.
        if (y <= best_y) continue;
        best_y = y;
        best.v = v[0];
        best.uniform = v[0]->color == v[1]->color && v[0]->color == v[2]->color && v[0]->normal == v[1]->normal &&
                       v[0]->normal == v[2]->normal && v[0]->anim == v[1]->anim && v[0]->anim == v[2]->anim;
    }
    return best;
}

// The lit colour of the building shader at noon (day 1, night 0) at shader time 0 (pulse 0.6).
glm::vec3 lit(const MeshVertex& v) {
    // Sunlight comes straight down, so diffuse is just the normal's y. A roof face gets 0.34 + 0.8
    // + 0.16 = 1.3 times its colour, a side or underside 0.5 times.
    const float diffuse = std::max(glm::normalize(v.normal).y, 0.0f);
    glm::vec3 c = v.color * (0.34f + 0.8f * diffuse + 0.16f);
    const float tag = v.anim.y;
    // Tags up to 1 scale a glow: at pulse 0.6 a tag of 1 adds 0.5 + 0.42 = 0.92 times the colour.
    // Larger tags add nothing here.
    if (tag <= 1.0f) c += v.color * tag * (0.5f + 0.7f * 0.6f);
    return c;
}

// World coordinate of a pixel's centre: column 32 gives 32.5 / 64 · 20 − 10 = 0.15625 m. It serves
// rows as well, as z, because the top view has +z pointing down the image.
float world_x(uint32_t col) { return (static_cast<float>(col) + 0.5f) / S * 2.0f * HALF - HALF; }

// Holds what every drawing test needs. The device and queue belong to the shared headless context,
// while the lamps and the renderer are made in SetUp and must be released by hand in TearDown.
struct StructureDrawTest : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    lights::NightLamps lamps;
    StructureRenderer renderer;
    gpu::test::SmallTarget target{S};

    void SetUp() override {
        // The lamps come first because the renderer is created against their bind group layout,
        // and draw needs their bind group.
        lamps = lights::NightLamps::create(device).value();
        auto made = StructureRenderer::create(device, lamps.layout, {.color_format = gpu::test::SmallTarget::FORMAT});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws with a
        // renderer that was not created.
        ASSERT_TRUE(made) << made.error().to_string();
        renderer = std::move(*made);
    }
    void TearDown() override {
        renderer.release(device);
        lamps.release(device);
    }

    Image draw(std::span<const Building> list, const std::optional<GhostBuilding>& ghost = std::nullopt,
               Color clear = {0.0, 0.0, 0.0, 1.0}) {
        // write_frame has to run before the pass is recorded, since it prepares the instances that
        // renderer.draw then uses. Sun direction +y and time 0 match the assumptions in lit().
        auto wrote = renderer.write_frame(device, queue, {top_view(), EYE, {0.0f, 1.0f, 0.0f}, 0.0f}, list, {}, ghost,
                                          STRUCTURE_RENDERER_FLAT, false);
        // error() is read just on failure, because a successful result holds no error.
        EXPECT_TRUE(wrote) << (wrote ? "" : wrote.error().to_string());
        return target.render([&](RenderPass& pass) { renderer.draw(pass, lamps.bind_group); }, clear);
    }

    // Pixels on flat, unanimated faces of the kind's roof whose lit colour stays below 1.
    std::vector<std::pair<glm::uvec2, glm::vec3>> chosen_pixels(BuildingKind kind) const {
        const Mesh m = building_mesh(kind);
        // Uses the renderer's own scales, so the CPU geometry lines up with what is drawn.
        const KindScales s = renderer.scales[static_cast<size_t>(kind)];
        std::vector<std::pair<glm::uvec2, glm::vec3>> out;
        // Tries every third pixel and stops at six. The margin of 4 keeps the 3 × 3 neighbourhood
        // inside the image.
        for (uint32_t row = 4; row < S - 4 && out.size() < 6; row += 3)
            for (uint32_t col = 4; col < S - 4 && out.size() < 6; col += 3) {
                bool steady = true;
                // The first neighbour visited becomes the reference and the middle pixel later
                // replaces it. Either works, because all nine must agree in colour, normal and
                // anim.
                const MeshVertex* centre = nullptr;
                for (int dy = -1; dy <= 1 && steady; ++dy)
                    for (int dx = -1; dx <= 1 && steady; ++dx) {
                        // A whole 3 × 3 block must lie on one kind of face, so small rasterisation
                        // differences at an edge can't change the expected colour.
                        Hit h = top_triangle(m, s, world_x(col + dx), world_x(row + dy), false);
                        // anim.z from 0.5 up marks doors and anim.w from 0.5 up spinning parts.
                        // The ramp mark has its own check, because a negative anim.z would pass
                        // the first bound.
                        steady = h.v && h.uniform && h.v->anim.z < 0.5f && h.v->anim.w < 0.5f &&
                                 h.v->anim.z != RAMP_MARK && (!centre || (h.v->color == centre->color &&
                                                                          h.v->normal == centre->normal &&
                                                                          h.v->anim == centre->anim));
                        if (dx == 0 && dy == 0 && steady) centre = h.v;
                        if (!centre && steady) centre = h.v;
                    }
                if (!steady || !centre) continue;
                const glm::vec3 c = lit(*centre);
                // Keeps every channel clear of 1, where clamping would hide a wrong brightness.
                if (glm::all(glm::lessThan(c, glm::vec3(0.95f)))) out.push_back({{col, row}, c});
            }
        return out;
    }
};

TEST_F(StructureDrawTest, UnpoweredOperationalBuildingShowsTheRedWarningAndAPoweredOneDoesNot) {
    Building b = Building::create(BuildingKind::Reactor, UP, {0.0, 0.0, 1.0}, BuildingState::operational());
    const auto pixels = chosen_pixels(BuildingKind::Reactor);
    // Guards against a mesh change that leaves no usable pixels and lets the loop pass without
    // comparing anything.
    ASSERT_GE(pixels.size(), 2u);
    const std::vector<Building> powered = {b};
    const Image on = draw(powered);
    b.powered = 0;
    const std::vector<Building> unpowered = {b};
    const Image off = draw(unpowered);
    for (const auto& [px, c] : pixels) {
        SCOPED_TRACE(testing::Message() << px.x << "," << px.y);
        EXPECT_TRUE(gpu::test::near(gpu::test::pixel(on, px.x, px.y), srgb(c.r, c.g, c.b)));
        // The building's colour drops to 0.34 and red is added at 0.35 + 0.21 = 0.56, about (0.50,
        // 0.07, 0.06). A channel below 0.95 stays below 0.83, so nothing clamps.
        const glm::vec3 warn = c * 0.34f + glm::vec3(0.9f, 0.12f, 0.10f) * (0.35f + 0.35f * 0.6f);
        EXPECT_TRUE(gpu::test::near(gpu::test::pixel(off, px.x, px.y), srgb(warn.r, warn.g, warn.b)));
    }
}

TEST_F(StructureDrawTest, GhostBlendsAtAlpha042WithItsTint) {
    // Each translucent layer over a pixel blends in draw order where it passes the depth test.
    const BuildingKind kind = BuildingKind::Reactor;
    Building g = Building::create(kind, UP, {0.0, 0.0, 1.0}, BuildingState::operational());
    g.state.tag = static_cast<BuildingState::Tag>(0);
    const Mesh m = building_mesh(kind);
    const KindScales s = renderer.scales[static_cast<size_t>(kind)];
    // A background other than black, so the share that shows through the ghost is tested too.
    const glm::vec3 clear{0.2f, 0.3f, 0.4f};
    for (bool allowed : {true, false}) {
        const glm::vec3 tint = allowed ? GHOST_ALLOWED_TINT : GHOST_DENIED_TINT;
        const Image img = draw({}, GhostBuilding{g, allowed}, {clear.r, clear.g, clear.b, 1.0});
        int checked = 0;
        for (const auto& [px, unused] : chosen_pixels(kind)) {
            const auto layers = layers_at(m, s, world_x(px.x), world_x(px.y));
            // On a triangle whose vertices differ, the colour would be interpolated and the first
            // vertex would not predict it, so such pixels are left out.
            if (!std::all_of(layers.begin(), layers.end(), [](const Layer& l) { return l.uniform; })) continue;
            glm::vec3 out = clear;
            float nearest = -1e9f;
            for (const Layer& l : layers) {
                // Heights 1, 3, 2 in draw order blend the first two layers; the third lies behind
                // the second and fails the depth test. Draw order therefore affects the result,
                // and the layers must not be sorted.
                if (!(l.y > nearest)) continue;
                nearest = l.y;
                // Works out as 0.08 of the lit colour plus 0.95 of the tint. A tint channel of 1
                // can push the sum just over 1, hence the clamp before blending.
                const glm::vec3 src =
                    glm::min(glm::mix(lit(*l.v) * 0.4f, tint, 0.8f) + tint * 0.25f * 0.6f, glm::vec3(1.0f));
                // Alpha 0.42 over what is already there. One layer leaves 0.58 of the background,
                // two leave about 0.34.
                out = src * 0.42f + out * 0.58f;
            }
            SCOPED_TRACE(testing::Message() << px.x << "," << px.y << " allowed " << allowed);
            EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, px.x, px.y), srgb(out.r, out.g, out.b)));
            ++checked;
        }
        // Pixels can be skipped above, so this makes sure that some were really compared.
        EXPECT_GE(checked, 2);
    }
}

TEST_F(StructureDrawTest, OperationalBuildingStandsOnPillarsAndTheGhostDoesNot) {
    // From below: pixel (42, 21) looks up at the pillar under the (+x, +z) corner, x = z = 3.28 m.
    const glm::mat4 below = glm::orthoRH_ZO(-HALF, HALF, -HALF, HALF, 0.1f, 100.0f) *
                            glm::lookAt(glm::vec3(0.0f, -30.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    Building b = Building::create(BuildingKind::Reactor, UP, {0.0, 0.0, 1.0}, BuildingState::operational());
    auto draw_below = [&](std::span<const Building> list, const std::optional<GhostBuilding>& ghost) {
        EXPECT_TRUE(renderer.write_frame(device, queue, {below, EYE, {0.0f, 1.0f, 0.0f}, 0.0f}, list, {}, ghost, STRUCTURE_RENDERER_FLAT, false));
        return target.render([&](RenderPass& pass) { renderer.draw(pass, lamps.bind_group); });
    };
    // The face points away from the sun and keeps 0.35 of the pillar's colour, with no direct
    // light added.
    const Rgba pillar = srgb(0.35 * 0.24, 0.35 * 0.26, 0.35 * 0.29);  // its bottom face, the sun overhead
    const std::vector<Building> list = {b};
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw_below(list, std::nullopt), 42, 21), pillar));
    b.state.tag = static_cast<BuildingState::Tag>(0);
    EXPECT_FALSE(gpu::test::near(gpu::test::pixel(draw_below({}, GhostBuilding{b, true}), 42, 21), pillar, 3));
}

TEST_F(StructureDrawTest, SiteShowsItsRingOnlyDuringConstruction) {
    // The ring's quarter point (frac 0.25, toward +x) lies over bare ground at (7.5, 0): the
    // spark (at frac 0 at time 0) and the fill front (at 0.5) have almost died out there.
    const uint32_t col = static_cast<uint32_t>((7.5f + HALF) / (2.0f * HALF) * S), row = S / 2;
    const float x = world_x(col), z = world_x(row);
    const Mesh m = building_mesh(BuildingKind::Reactor);
    // Confirms the spot is bare, so the colour read there is the ring's and not a roof's or a
    // ramp's.
    for (const Layer& l : layers_at(m, renderer.scales[static_cast<size_t>(BuildingKind::Reactor)], x, z))
        ASSERT_LT(l.y, 1.1f) << "a part of the building covers the ring there";
    // The angle is measured from +z toward +x, as a fraction of a full turn. This pixel gives
    // about 0.247.
    const double frac = std::atan2(double(x), double(z)) / (2.0 * 3.141592653589793);
    const double spark = std::exp(-26.0 * std::min(frac, 1.0 - frac)), front = std::exp(-30.0 * std::abs(frac - 0.5));
    // Spark and front are below 0.002 here, so k is about 0.70 and a about 0.50. The ring
    // therefore shows roughly 0.35 of its base colour over black.
    const double k = 0.7 + spark + 1.3 * front, a = std::clamp(0.5 + spark + front, 0.0, 1.0);
    const Rgba ring = srgb(0.22 * k * a, 0.85 * k * a, 1.0 * k * a);  // over black
    Building site = Building::create(BuildingKind::Reactor, UP, {0.0, 0.0, 1.0}, BuildingState::construction(0.5f));
    const std::vector<Building> sites = {site};
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(sites), col, row), ring));
    // The finished building must leave the background untouched at the same pixel.
    const std::vector<Building> done = {Building::create(BuildingKind::Reactor, UP, {0.0, 0.0, 1.0},
                                                         BuildingState::operational())};
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(done), col, row), srgb(0, 0, 0)));
}

TEST_F(StructureDrawTest, RiggingStandsDuringConstructionAndIsGoneAt099) {
    // The Reactor's mesh is replaced by one rigging box (phase 2): from above its top face
    // is lit rigging under the full "born" flash while the site is below 0.985.
    const BuildingKind kind = BuildingKind::Reactor;
    const size_t k = static_cast<size_t>(kind);
    Mesh rig;
    const glm::vec3 colour{0.3f, 0.2f, 0.1f};
    // Spans y 4 to 6 before scaling, which is where the 6 in top comes from.
    mesh::push_box(rig, {0.0f, 5.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, colour, 0.0f);
    // Sets anim.x to 2, above the 1.5 from which a part counts as rigging.
    mesh::set_anim_channel(rig, 0, 0, 2.0f);
    // The handles are overwritten next, so the old buffers must be released first or they would
    // leak. The new ones belong to the renderer from then on.
    device.release(renderer.meshes[k].vertices);
    device.release(renderer.meshes[k].indices);
    // 52 bytes are the 13 floats of a vertex: position, normal and colour with three each, and
    // four anim channels.
    renderer.meshes[k].vertices = device.create_buffer_init({.label = "struct-v", .size = rig.vertices.size() * 52,
                                                            .usage = BufferUsage::Vertex},
                                                           std::as_bytes(std::span(rig.vertices))).value();
    renderer.meshes[k].indices = device.create_buffer_init({.label = "struct-i", .size = rig.indices.size() * 4,
                                                           .usage = BufferUsage::Index},
                                                          std::as_bytes(std::span(rig.indices))).value();
    // Must change together with the index buffer, or the draw would use the old mesh's length.
    renderer.meshes[k].index_count = static_cast<uint32_t>(rig.indices.size());
    const float top = 6.0f * renderer.scales[k].vertical;
    struct Case {
        float progress;
        bool rigging;
    };
    // 0.98 and 0.99 lie on either side of the 0.985 limit, so the box must be fully there in one
    // and gone in the other.
    for (const Case& c : {Case{0.5f, true}, Case{0.98f, true}, Case{0.99f, false}}) {
        SCOPED_TRACE(c.progress);
        const std::vector<Building> site = {Building::create(kind, UP, {0.0, 0.0, 1.0}, BuildingState::construction(c.progress))};
        glm::vec3 want = colour * 1.3f;  // 0.34 + 0.8 + 0.16 facing the sun
        // Distance between the box's top and the current building height. Within 0.4 m a glow is
        // mixed in, strongest at 0: a distance of 0.1 gives 0.9 · 0.75 = 0.675.
        const float front = std::abs(top - c.progress * spec(kind).height_m);
        if (front < 0.4f) want = glm::mix(want, glm::vec3(0.3f, 0.9f, 1.0f), 0.9f * (1.0f - front / 0.4f));
        want = glm::mix(want, glm::vec3(0.28f, 0.88f, 1.0f), 0.72f);
        // The middle pixel is 0.16 m off the axis, over the top face of the box.
        const Rgba got = gpu::test::pixel(draw(site), S / 2, S / 2);
        EXPECT_TRUE(gpu::test::near(got, c.rigging ? srgb(want.r, want.g, want.b) : srgb(0, 0, 0)));
    }
}

TEST_F(StructureDrawTest, InstanceBufferIsReplacedOnlyWhenItMustGrow) {
    // One building more than the initial 256 instances, so the first frame has to grow the buffer.
    const std::vector<Building> many(257, Building::create(BuildingKind::Reactor, UP, {0.0, 0.0, 1.0},
                                                           BuildingState::operational()));
    const StructureFrame frame{top_view(), EYE, {0.0f, 1.0f, 0.0f}, 0.0f};
    // Taken before the growing frame. An unchanged count afterwards means one object was released
    // for each one created.
    const size_t live = device.live_objects();
    ASSERT_TRUE(renderer.write_frame(device, queue, frame, many, {}, std::nullopt, STRUCTURE_RENDERER_FLAT, false));
    EXPECT_EQ(renderer.batch.capacity, 1024u);
    EXPECT_EQ(device.live_objects(), live);  // the old buffer went with the new one's arrival
    // Counts creations, so it would reveal a buffer that was replaced and released in the same
    // frame, which live_objects can't show.
    const uint64_t made = device.objects_made();
    ASSERT_TRUE(renderer.write_frame(device, queue, frame, many, {}, std::nullopt, STRUCTURE_RENDERER_FLAT, false));
    // An empty frame must keep the large buffer too, so a later long list needs no new one.
    ASSERT_TRUE(renderer.write_frame(device, queue, frame, {}, {}, std::nullopt, STRUCTURE_RENDERER_FLAT, false));
    EXPECT_EQ(device.objects_made(), made);
    EXPECT_EQ(renderer.batch.count, 0u);
}

}  // namespace
}  // namespace vesk::structures
