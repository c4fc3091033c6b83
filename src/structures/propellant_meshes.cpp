// FuelPlant, Compressor, Electrolyzer and Sabatier: round foundations with a gate over each ramp.

#include <cmath>

#include "structures/building_meshes.h"
#include "structures/part_writer.h"
#include "world/ramp_list.h"

namespace vesk::mesh {

using glm::vec3;
using structures::PartAnim;
using structures::PartWriter;
using structures::PI;
using gates::ramp_list;
using structures::series;
using structures::SIGNS;

namespace {

// Gate 2 over the front ramp, the ramps, then gate 3 over the back ramp (when there is one).
void gates_and_ramps(PartWriter& w, BuildingKind kind, vec3 trim, vec3 door) {
    // The list must hold at least one ramp, since list[0] is read without a test. The first entry
    // gets marker 2 and the second 3; further entries would get a ramp but no gate. Phase -1
    // matches the foundations in these builders.
    auto list = ramp_list(kind);
    w.gate(list[0], 2.0f, trim, door, -1.0f);
    for (const BuildingRamp& r : list) w.ramp(r, -1.0f);
    if (list.size() > 1) w.gate(list[1], 3.0f, trim, door, -1.0f);
}

}  // namespace

// The phases don't follow the source order here: the 0.35 group comes after 0.55 and 0.62, so
// vertex order says nothing about build order. The foundation, the entrance boxes, the gates and
// the ramps share phase -1.
Mesh fuel_plant_mesh() {
    const vec3 A(0.13f, 0.16f, 0.18f), B(0.2f, 0.23f, 0.25f), C(0.28f, 0.33f, 0.36f), D(0.86f, 0.88f, 0.9f),
        E(0.55f, 0.6f, 0.63f), F(0.8f, 0.86f, 0.92f), G(0.42f, 0.66f, 0.9f), H(0.16f, 0.28f, 0.4f),
        I(0.22f, 0.62f, 0.45f), J(0.85f, 0.72f, 0.2f), K(0.9f, 0.45f, 0.14f), L(0.52f, 0.44f, 0.34f),
        M(0.38f, 0.33f, 0.28f), N(0.18f, 0.72f, 0.66f), O(0.72f, 0.75f, 0.78f), P(0.25f, 0.85f, 1.0f);
    PartWriter w;
    const PartAnim base{-1.0f};
    w.cylinder({0, 0, 0}, 7.2f, 0.45f, A, base);
    // The upper disc ends at 0.57, and that figure returns as the base height of the tanks, the
    // mast and the cooling tower shape. Raise the deck and they must all follow.
    w.cylinder({0, 0.45f, 0}, 6.9f, 0.12f, B, base);
    for (int k = 0; k < 8; k++) {
        // The offset of 0.39 radians keeps the front and back clear. For k = 1 the angle is about
        // 1.18 and the block's centre x 2.5, so its inner edge at 2.1 misses the entrance box,
        // which ends at 1.57.
        float th = 0.39f + static_cast<float>(k) * 2.0f * PI / 8.0f;
        w.box({6.5f * std::cos(th), 0.3f, 6.5f * std::sin(th)}, {0.4f, 0.3f, 0.4f}, C, base);
    }

    const PartAnim p55{0.55f};
    w.cylinder({-2.6f, 0.57f, -1.6f}, 1.7f, 7.6f, D, p55);
    // The sections are stacked by hand: 0.57 + 7.6 = 8.17, then 8.59, then 9.11 under the cap.
    // Each starts with the radius the last one ended with, so a new tank height or radius has to
    // be carried through all of them.
    w.frustum({-2.6f, 8.17f, -1.6f}, 1.7f, 1.36f, 0.42f, D, p55);
    w.frustum({-2.6f, 8.59f, -1.6f}, 1.36f, 0.544f, 0.52f, D, p55);
    for (float y : series(1.35f, 6.6f, 1.75f)) w.cylinder({-2.6f, y, -1.6f}, 1.77f, 0.14f, E, p55);
    // At radius 1.79 this glowing band lies just outside the rings at 1.77 and covers the third
    // one, at 4.85.
    w.cylinder({-2.6f, 4.6f, -1.6f}, 1.79f, 0.46f, F, {0.55f, 0.35f});
    w.cylinder({-2.6f, 9.11f, -1.6f}, 0.26f, 0.42f, E, p55);
    // The ladder rails start at z 0.2, only 0.01 clear of the widest band at 0.19. A thicker band
    // would cut into them.
    for (float x : {-2.94f, -2.26f}) w.box({x, 4.37f, 0.26f}, {0.06f, 3.8f, 0.06f}, E, p55);
    // Nine rungs, whose half width of 0.34 ends on the centre lines of the rails.
    for (float y : series(1.1f, 7.5f, 0.8f)) w.box({-2.6f, y, 0.26f}, {0.34f, 0.04f, 0.05f}, E, p55);

    const PartAnim p62{0.62f};
    w.cylinder({2.35f, 0.57f, -1.6f}, 1.35f, 6.1f, D, p62);
    w.frustum({2.35f, 6.67f, -1.6f}, 1.35f, 1.08f, 0.36f, D, p62);
    w.frustum({2.35f, 7.03f, -1.6f}, 1.08f, 0.432f, 0.44f, D, p62);
    for (float y : {1.5f, 3.35f, 5.2f}) w.cylinder({2.35f, y, -1.6f}, 1.42f, 0.13f, E, p62);
    w.cylinder({2.35f, 3.9f, -1.6f}, 1.44f, 0.44f, G, {0.62f, 0.4f});
    w.cylinder({2.35f, 7.47f, -1.6f}, 0.22f, 0.36f, E, p62);

    const PartAnim p35{0.35f};
    w.box({-3.3f, 1.4f, 2.6f}, {1.7f, 0.95f, 1.2f}, H, p35);
    // The four plates are 0.04 deeper than the box on both sides, so they show as ribs on its
    // front and back.
    for (float x : series(-4.55f, -2.21f, 0.78f)) w.box({x, 1.6f, 2.6f}, {0.24f, 0.72f, 1.24f}, E, p35);
    w.beam({-3.3f, 0.75f, 3.85f}, {-3.3f, 0.75f, 5.9f}, 0.13f, I, p35);
    w.box({-3.3f, 2.45f, 2.6f}, {1.6f, 0.1f, 0.22f}, J, {0.35f, 0.35f});
    w.beam({-0.6f, 1.85f, 3.05f}, {2.9f, 1.85f, 3.05f}, 0.62f, D, p35);
    for (float x : {-0.6f, 2.9f}) w.cylinder({x, 1.2f, 3.05f}, 0.72f, 0.22f, E, p35);
    w.box({1.15f, 2.62f, 3.05f}, {0.85f, 0.3f, 0.5f}, C, p35);
    w.box({1.15f, 2.2f, 3.68f}, {1.6f, 0.12f, 0.05f}, K, {0.35f, 0.35f});
    // Ends exactly on the smaller tank's wall: -1.6 + 1.35 = -0.25. The next pipe meets the larger
    // tank the same way, at -1.6 + 1.7 = 0.1, so both depend on the tank radii.
    w.beam({2.9f, 1.85f, 3.05f}, {2.35f, 1.85f, -0.25f}, 0.11f, G, p35);
    w.beam({-3.3f, 2.2f, 2.6f}, {-2.6f, 2.2f, 0.1f}, 0.11f, F, p35);

    const PartAnim p8{0.8f};
    w.frustum({4.55f, 0.57f, 2.45f}, 1.05f, 0.45f, 1.3f, L, p8);
    w.cylinder({4.55f, 1.87f, 2.45f}, 0.48f, 1.35f, M, p8);
    w.cylinder({4.55f, 3.22f, 2.45f}, 0.56f, 0.22f, N, {0.8f, 0.35f});
    w.beam({4.55f, 2.9f, 2.45f}, {2.9f, 2.9f, 3.05f}, 0.1f, N, p8);
    for (float z : {-3.4f, -0.3f}) w.box({-5.35f, 1.05f, z}, {0.14f, 1.05f, 1.35f}, E, p8);
    // The centres are 3.1 apart, twice the half length of 1.55, so the panels meet at z -1.85.
    // Their outer corner lies about 8.5 from the centre, beyond the foundation's 7.2, and can thus
    // set the horizontal scale.
    for (float z : {-3.4f, -0.3f}) w.box({-5.9f, 2.55f, z}, {1.05f, 0.06f, 1.55f}, O, p8);
    for (float z : series(-4.7f, 0.88f, 0.62f)) w.box({-5.9f, 2.62f, z}, {1.02f, 0.05f, 0.06f}, C, p8);
    w.cylinder({5.05f, 0.57f, -3.05f}, 0.22f, 8.9f, E, p8);
    w.cylinder({5.05f, 9.47f, -3.05f}, 0.34f, 0.42f, C, p8);
    // The top of this light, at 10.21, stands above the tanks, the taller of which ends at 9.53.
    w.box({5.05f, 10.05f, -3.05f}, {0.26f, 0.16f, 0.26f}, P, {0.8f, 0.9f});
    // Anchor points 2.0 from the mast on three sides; they have to move with it.
    const vec3 feet[3] = {{7.05f, 0.6f, -3.05f}, {3.05f, 0.6f, -3.05f}, {5.05f, 0.6f, -1.05f}};
    for (vec3 f : feet) w.beam({5.05f, 8.2f, -3.05f}, f, 0.035f, C, p8);
    for (float s : SIGNS) w.box({0, 1.63f, 5.775f * s}, {1.57f, 1.15f, 1.175f}, C, base);

    gates_and_ramps(w, BuildingKind::FuelPlant, F, C);
    return w.take();
}

// Foundation and edge blocks have phase -1, all the machinery 0.45. The disc's top at 0.42 is the
// base for what stands on it.
Mesh compressor_mesh() {
    const vec3 A(0.13f, 0.16f, 0.18f), B(0.3f, 0.34f, 0.37f), C(0.55f, 0.6f, 0.63f), D(0.62f, 0.53f, 0.4f),
        E(0.25f, 0.85f, 1.0f), F(0.18f, 0.72f, 0.66f);
    PartWriter w;
    const PartAnim base{-1.0f};
    w.cylinder({0, 0, 0}, 4.3f, 0.42f, A, base);
    for (int k = 0; k < 6; k++) {
        // No offset is needed with six blocks: they fall at 0, 60, 120 degrees and so on, which
        // leaves the front and back at 90 and 270 free.
        float th = static_cast<float>(k) * 2.0f * PI / 6.0f;
        w.box({3.7f * std::cos(th), 0.28f, 3.7f * std::sin(th)}, {0.32f, 0.28f, 0.32f}, B, base);
    }
    const PartAnim p45{0.45f};
    w.cylinder({-2.0f, 0.42f, 0}, 0.28f, 4.1f, C, p45);
    // The wide end is at the bottom, 1.55 narrowing to 0.6, and it starts where the stem ends:
    // 0.42 + 4.1 = 4.52.
    w.frustum({-2.0f, 4.52f, 0}, 1.55f, 0.6f, 1.35f, D, p45);
    w.cylinder({-2.0f, 3.0f, 0}, 0.62f, 1.5f, B, p45);
    for (float y : series(3.15f, 4.2f, 0.35f)) w.cylinder({-2.0f, y, 0}, 0.68f, 0.09f, C, p45);
    w.box({0.35f, 1.35f, 0}, {1.15f, 0.95f, 1.05f}, B, p45);
    w.cylinder({0.35f, 2.3f, 0}, 0.75f, 0.55f, C, p45);
    // Five bars from -1.15 in steps of 0.58 land on 1.17, so the row sits 0.01 off centre.
    for (float z : series(-1.15f, 1.17f, 0.58f)) w.box({0.35f, 2.05f, z}, {1.25f, 0.05f, 0.06f}, C, p45);
    w.beam({2.55f, 1.55f, -1.3f}, {2.55f, 1.55f, 1.3f}, 0.78f, C, p45);
    for (float s : SIGNS) w.box({2.55f, 0.75f, 1.05f * s}, {0.22f, 0.75f, 0.22f}, B, p45);
    w.box({2.55f, 2.45f, 0}, {0.22f, 0.14f, 0.22f}, E, {0.45f, 0.9f});
    w.beam({-2.0f, 1.3f, 0}, {-0.5f, 1.3f, 0}, 0.14f, F, p45);
    // Runs from inside the block, whose side is at x 1.5, into the tank, whose wall is at 1.77, so
    // both ends are hidden.
    w.beam({1.2f, 1.55f, 0}, {2.0f, 1.55f, 0}, 0.14f, F, p45);

    gates_and_ramps(w, BuildingKind::Compressor, D, B);
    return w.take();
}

// A plate stack between two tanks of unequal size, in phase 0.45 on a foundation of phase -1.
Mesh electrolyzer_mesh() {
    const vec3 A(0.13f, 0.16f, 0.18f), B(0.16f, 0.28f, 0.42f), C(0.55f, 0.6f, 0.63f), D(0.85f, 0.72f, 0.2f),
        E(0.52f, 0.78f, 0.96f), F(0.86f, 0.92f, 0.96f), G(0.22f, 0.62f, 0.45f), H(0.25f, 0.85f, 1.0f),
        I(0.28f, 0.33f, 0.36f);
    PartWriter w;
    w.cylinder({0, 0, 0}, 4.3f, 0.42f, A, {-1.0f});
    const PartAnim p45{0.45f};
    w.box({0, 1.45f, 0}, {2.3f, 1.05f, 1.45f}, B, p45);
    // Mirroring 0.37, 1.11 and 1.85 gives six plates with an even spacing of 0.74, the middle pair
    // included. They stand 0.1 out from the stack at front and back.
    for (float s : SIGNS)
        for (float x : {0.37f, 1.11f, 1.85f}) w.box({x * s, 1.55f, 0}, {0.22f, 0.95f, 1.55f}, C, p45);
    w.box({0, 2.62f, 0}, {2.1f, 0.12f, 0.2f}, D, {0.45f, 0.4f});
    w.cylinder({-2.9f, 0.42f, 1.1f}, 0.55f, 3.3f, E, p45);
    w.frustum({-2.9f, 3.72f, 1.1f}, 0.55f, 0.22f, 0.42f, C, p45);
    w.cylinder({2.85f, 0.42f, 1.1f}, 0.85f, 3.9f, F, p45);
    w.frustum({2.85f, 4.32f, 1.1f}, 0.85f, 0.32f, 0.52f, C, p45);
    w.beam({0, 0.75f, 1.45f}, {0, 0.75f, 3.4f}, 0.13f, G, p45);
    // Each of the two pipes takes the colour of the tank it feeds and ends on that tank's axis.
    w.beam({-1.15f, 2.35f, 0}, {-2.9f, 2.35f, 1.1f}, 0.1f, E, p45);
    w.beam({1.15f, 2.35f, 0}, {2.85f, 2.35f, 1.1f}, 0.1f, F, p45);
    w.box({0, 2.85f, 0}, {0.2f, 0.13f, 0.2f}, H, {0.45f, 0.9f});

    gates_and_ramps(w, BuildingKind::Electrolyzer, E, I);
    return w.take();
}

// Everything hangs on the lying vessel at y 2.05 with radius 0.95, which spans 1.1 to 3.0.
// Saddles, pipes and the glowing strip are placed by those figures.
Mesh sabatier_mesh() {
    const vec3 A(0.13f, 0.16f, 0.18f), B(0.84f, 0.86f, 0.88f), C(0.28f, 0.33f, 0.36f), D(0.55f, 0.6f, 0.63f),
        E(0.9f, 0.45f, 0.14f), F(0.42f, 0.66f, 0.9f), G(0.22f, 0.62f, 0.45f), H(0.72f, 0.75f, 0.78f),
        I(0.25f, 0.85f, 1.0f);
    PartWriter w;
    w.cylinder({0, 0, 0}, 4.3f, 0.42f, A, {-1.0f});
    const PartAnim p5{0.5f};
    w.beam({-2.1f, 2.05f, 0}, {2.1f, 2.05f, 0}, 0.95f, B, p5);
    // The saddles reach up to 1.5, inside the vessel, whose underside is at 1.1.
    for (float s : SIGNS) w.box({1.45f * s, 0.75f, 0}, {0.3f, 0.75f, 0.85f}, C, p5);
    for (float s : SIGNS) w.cylinder({2.1f * s, 1.55f, 0}, 1.05f, 0.3f, D, p5);
    w.box({0, 2.05f, 0.98f}, {2.1f, 0.14f, 0.06f}, E, {0.5f, 0.4f});
    // The stubs go down to 2.75 to be rooted in the vessel; 0.35 shows above its top.
    for (float s : SIGNS) w.beam({1.05f * s, 3.35f, 0}, {1.05f * s, 2.75f, 0}, 0.12f, D, p5);
    w.beam({2.1f, 2.05f, 0}, {3.2f, 2.05f, 0}, 0.12f, F, p5);
    // Ends at z 2.55, inside the upright column, whose wall begins at 2.85 - 0.7 = 2.15.
    w.beam({0, 1.1f, 0}, {0, 1.1f, 2.55f}, 0.12f, G, p5);
    w.cylinder({0, 0.42f, 2.85f}, 0.7f, 2.6f, D, p5);
    w.frustum({0, 3.02f, 2.85f}, 0.7f, 0.28f, 0.45f, C, p5);
    w.cylinder({3.35f, 0.42f, 0}, 0.55f, 2.9f, F, p5);
    for (float s : SIGNS) w.box({-2.6f, 1.05f, 2.45f * s}, {0.12f, 1.05f, 0.95f}, D, p5);
    for (float s : SIGNS) w.box({-2.6f, 2.35f, 2.45f * s}, {0.95f, 0.06f, 0.95f}, H, p5);
    for (float s : SIGNS)
        for (float z : {1.83f, 2.45f, 3.07f}) w.box({-2.6f, 2.42f, z * s}, {0.92f, 0.05f, 0.06f}, C, p5);
    // Rests exactly on the column's cone, 3.02 + 0.45 = 3.47, so it has to move with the column's
    // height.
    w.box({0, 3.6f, 2.85f}, {0.2f, 0.13f, 0.2f}, I, {0.5f, 0.9f});

    gates_and_ramps(w, BuildingKind::Sabatier, F, C);
    return w.take();
}

}  // namespace vesk::mesh
