// MainBase, Reactor, Warehouse and LandingPad.

#include <cmath>

#include "structures/building_meshes.h"
#include "structures/part_writer.h"

namespace vesk::mesh {

using glm::vec3;
using structures::lay_ramps;
using structures::PartAnim;
using structures::PartWriter;
using structures::PI;
using structures::series;
using structures::SIGNS;

// Adds parts to one PartWriter in groups sharing the first PartAnim value, which climbs from 0 at
// the plinth to 0.88 at the tall masts. The colour letters are local: the same letter is another
// colour in the other builders. Many neighbouring parts overlap slightly, so moving one can open a
// gap.
Mesh main_base_mesh() {
    const vec3 A(0.1f, 0.13f, 0.17f), B(0.16f, 0.2f, 0.25f), C(0.54f, 0.64f, 0.69f), D(0.34f, 0.43f, 0.5f),
        E(0.22f, 0.86f, 1.0f), F(0.95f, 0.55f, 0.12f), G(0.68f, 0.34f, 0.14f), H(0.67f, 0.76f, 0.79f),
        I(0.23f, 0.27f, 0.3f), J(0.055f, 0.12f, 0.22f), K(0.08f, 0.27f, 0.44f), L(1.0f, 0.84f, 0.52f),
        M(1.0f, 0.16f, 0.08f);
    PartWriter w;
    const PartAnim p0{0.0f};
    // A cylinder's position is the centre of its foot, a box's is its middle. This disc ends at
    // 0.42, where the next begins, and that one ends at 0.80; the body, centred at 1.75 with half
    // height 1.08, starts at 0.67 and so sinks 0.13 into the plinth.
    w.cylinder({0, 0, 0}, 4.55f, 0.42f, A, p0);
    w.cylinder({0, 0.42f, 0}, 4.15f, 0.38f, B, p0);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.cylinder({3.55f * sx, 0.04f, 2.55f * sz}, 0.34f, 0.66f, C, p0);

    const PartAnim p12{0.12f};
    w.bevel_box({0, 1.75f, -0.15f}, {3.7f, 1.08f, 2.72f}, 0.34f, D, p12);
    for (float s : SIGNS) w.bevel_box({3.55f * s, 1.62f, -0.1f}, {0.72f, 0.78f, 1.82f}, 0.2f, B, p12);
    // These frames end at z 2.8 and the doors at 2.92, so each door stands 0.12 proud, with a rim
    // of 0.11 showing at its sides and 0.08 above and below.
    for (float s : SIGNS) w.bevel_box({0, 1.46f, 2.7f * s}, {1.18f, 0.9f, 0.1f}, 0.09f, A, p12);
    // The two doors are written apart instead of in a SIGNS loop because their third PartAnim
    // value differs, 2 here and 3 at the back; the strips around them differ in colour as well, E
    // and F.
    w.bevel_box({0, 1.46f, 2.82f}, {1.07f, 0.82f, 0.1f}, 0.09f, B, {0.12f, 0.0f, 2.0f});
    w.box({0, 2.4f, 2.93f}, {1.3f, 0.1f, 0.1f}, E, {0.12f, 0.48f});
    for (float s : SIGNS) w.box({1.2f * s, 1.5f, 2.93f}, {0.1f, 0.82f, 0.1f}, E, {0.12f, 0.34f});
    for (float s : SIGNS) w.box({0, 0.32f, 3.8f * s}, {1.45f, 0.32f, 1.25f}, B, p12);
    w.bevel_box({0, 1.46f, -2.82f}, {1.07f, 0.82f, 0.1f}, 0.09f, B, {0.12f, 0.0f, 3.0f});
    w.box({0, 2.4f, -2.93f}, {1.3f, 0.1f, 0.1f}, F, {0.12f, 0.48f});
    for (float s : SIGNS) w.box({1.2f * s, 1.5f, -2.93f}, {0.1f, 0.82f, 0.1f}, F, {0.12f, 0.34f});
    w.bevel_box({0, 2.96f, -0.15f}, {2.55f, 0.22f, 1.86f}, 0.16f, C, p12);

    const PartAnim p28{0.28f};
    for (float s : SIGNS) w.cylinder({2.72f * s, 0.84f, -1.25f}, 0.58f, 1.68f, G, p28);
    for (float s : SIGNS) w.beam({2.72f * s, 2.42f, -1.25f}, {1.5776f * s, 3.2f, -0.85f}, 0.11f, E, {0.28f, 0.65f});
    w.beam({-3.35f, 0.88f, 2.45f}, {3.35f, 0.88f, 2.45f}, 0.1f, G, p28);
    w.beam({-3.35f, 1.15f, 2.47f}, {3.35f, 1.15f, 2.47f}, 0.07f, E, {0.28f, 0.55f});

    const PartAnim p42{0.42f};
    // Starts at 4.45 - 1.38 = 3.07, which is 0.11 below the top of the roof plate at 2.96 + 0.22 =
    // 3.18.
    w.bevel_box({0, 4.45f, -0.42f}, {2.12f, 1.38f, 1.76f}, 0.3f, B, p42);
    w.bevel_box({0, 5.55f, -0.42f}, {1.72f, 0.32f, 1.42f}, 0.2f, D, p42);
    for (float s : SIGNS)
        for (float x : {0.4f, 1.22f}) w.bevel_box({x * s, 4.7f, 1.36f}, {0.3f, 0.34f, 0.08f}, 0.06f, E, {0.42f, 0.32f});
    for (float s : SIGNS) w.bevel_box({1.45f * s, 4.42f, -2.18f}, {0.34f, 0.56f, 0.08f}, 0.06f, E, {0.42f, 0.22f});
    for (float x : {-1.2f, 0.0f, 1.2f}) w.bevel_box({x, 5.93f, -0.45f}, {0.43f, 0.08f, 0.58f}, 0.05f, H, p42);
    for (float x : {-1.2f, 0.0f, 1.2f}) w.cylinder({x, 6.02f, -0.45f}, 0.09f, 0.08f, F, p42);

    const PartAnim p54{0.54f};
    for (float s : SIGNS) w.bevel_box({2.35f * s, 2.15f, -3.1f}, {0.92f, 1.25f, 0.16f}, 0.08f, I, p54);
    // The slats are 0.10 wider than their panel on either side and begin 0.03 inside its back face
    // at -3.26, so they stay attached.
    for (float s : SIGNS)
        for (float y : series(1.18f, 3.1f, 0.48f)) w.box({2.35f * s, y, -3.31f}, {1.02f, 0.055f, 0.08f}, G, p54);
    for (float s : SIGNS) w.beam({1.833f * s, 3.05f, -2.3f}, {2.35f * s, 3.42f, -3.15f}, 0.1f, G, p54);
    for (float x : {-1.55f, -0.78f, 0.0f, 0.78f, 1.55f}) w.box({x, 3.22f, 1.2f}, {0.23f, 0.14f, 0.88f}, A, p54);

    const PartAnim p64{0.64f};
    for (float s : SIGNS) w.beam({3.8f * s, 1.58f, 0.9f}, {4.55f * s, 1.34f, 1.12f}, 0.13f, H, p64);
    for (float s : SIGNS) w.bevel_box({6.28f * s, 1.28f, 1.28f}, {1.66f, 0.09f, 1.3f}, 0.07f, J, p64);
    for (float s : SIGNS)
        for (float z : {0.02f, 2.54f}) w.box({6.28f * s, 1.4f, z}, {1.72f, 0.035f, 0.045f}, G, p64);
    for (float s : SIGNS)
        for (float x : {4.66f, 7.9f}) w.box({x * s, 1.4f, 1.28f}, {0.045f, 0.035f, 1.22f}, G, p64);
    // Six tiles to a wing. With half sizes 0.45 and 0.54 the spacings of 1.02 and 1.22 leave gaps
    // of 0.12 and 0.14; below 0.90 and 1.08 the tiles would run into each other.
    for (float s : SIGNS)
        for (float x : {5.26f, 6.28f, 7.3f})
            for (float z : {0.66f, 1.88f}) w.box({x * s, 1.405f, z}, {0.45f, 0.025f, 0.54f}, K, p64);

    const PartAnim p75{0.75f};
    w.beam({-2.55f, 3.05f, 0.45f}, {-2.72f, 5.48f, 0.35f}, 0.12f, H, p75);
    w.dish({-2.72f, 5.28f, 0.35f}, {-0.72f, 0.52f, 0.46f}, 0.92f, 0.27f, C, p75);
    // The loops take x and z from an entry and set their own heights, so the 0 in the middle has
    // no effect.
    const vec3 masts[4] = {{-3.18f, 0, -2.15f}, {3.18f, 0, -2.15f}, {-3.15f, 0, 2.05f}, {3.15f, 0, 2.05f}};
    for (vec3 c : masts) w.beam({c.x, 2.5f, c.z}, {c.x, 5.15f, c.z}, 0.085f, H, p75);
    for (vec3 c : masts) w.box({c.x, 4.25f, c.z}, {0.24f, 0.38f, 0.11f}, E, {0.75f, 0.34f});
    for (vec3 c : masts) w.box({c.x, 4.75f, c.z}, {0.18f, 0.26f, 0.09f}, F, p75);
    w.cylinder({0, 5.86f, -0.52f}, 0.34f, 2.55f, B, p75);
    w.cylinder({0, 8.22f, -0.52f}, 0.58f, 0.28f, F, p75);
    // The beam, the dish and the box behind it share the fourth PartAnim value 2, which the column
    // and collar beneath them do not set. A part added to this head needs the same value to be
    // treated like the rest of it.
    w.beam({0, 8.42f, -0.52f}, {0, 8.86f, 0.28f}, 0.15f, H, {0.75f, 0.0f, 0.0f, 2.0f});
    w.dish({0, 8.72f, 0.02f}, {0.78f, -0.28f, 0.6f}, 1.78f, 0.48f, C, {0.75f, 0.1f, 0.0f, 2.0f});
    w.box({0, 8.5f, -1.06f}, {0.34f, 0.24f, 0.46f}, B, {0.75f, 0.0f, 0.0f, 2.0f});

    const PartAnim p88{0.88f};
    for (float s : SIGNS) w.beam({3.3f * s, 2.72f, -2.2f}, {3.3f * s, 11.72f, -2.2f}, 0.095f, H, p88);
    for (float s : SIGNS) w.beam({3.3f * s, 5.2f, -2.2f}, {2.58f * s, 4.55f, -1.64f}, 0.065f, C, p88);
    for (float s : SIGNS) w.beam({3.3f * s, 8.65f, -2.2f}, {3.76f * s, 10.92f, -2.38f}, 0.05f, C, p88);
    for (float s : SIGNS) w.ellipsoid({3.3f * s, 9.34f, -2.02f}, {0.25f, 0.18f, 0.22f}, L, {0.88f, 1.82f});
    for (float s : SIGNS) w.cylinder({3.3f * s, 11.62f, -2.2f}, 0.2f, 0.46f, M, {0.88f, 1.72f});

    // The ramps go into the same writer, so this call has to come before take, which returns the
    // mesh.
    lay_ramps(w, BuildingKind::MainBase);
    return w.take();
}

Mesh reactor_mesh() {
    const vec3 A(0.16f, 0.19f, 0.22f), B(0.52f, 0.57f, 0.58f), C(0.61f, 0.33f, 0.16f), D(0.35f, 0.39f, 0.42f),
        E(1.0f, 0.48f, 0.1f), F(0.96f, 0.72f, 0.12f), G(0.29f, 0.33f, 0.36f), H(0.17f, 0.7f, 0.78f),
        I(1.0f, 0.24f, 0.1f);
    // Direction k of eight, 45 degrees apart: k = 2 gives PI / 2. Ribs, studs and struts share it
    // and so stay lined up.
    auto angle = [](int k) { return static_cast<float>(k) * 2.0f * PI / 8.0f; };
    PartWriter w;
    const PartAnim p0{0.0f};
    w.bevel_box({0, 0.26f, 0}, {3.52f, 0.26f, 3.36f}, 0.24f, A, p0);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.cylinder({2.85f * sx, 0, 2.68f * sz}, 0.34f, 0.58f, B, p0);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.bevel_box({2.85f * sx, 0.1f, 2.68f * sz}, {0.58f, 0.1f, 0.58f}, 0.08f, A, p0);
    w.box({0, 0.66f, 2.92f}, {2.62f, 0.12f, 0.22f}, C, p0);

    const PartAnim p18{0.18f};
    w.cylinder({0, 0.52f, 0}, 2.52f, 0.34f, A, p18);
    w.cylinder({0, 0.86f, 0}, 2.2f, 3.18f, D, p18);
    w.cylinder({0, 1.82f, 0}, 2.27f, 0.34f, E, {0.18f, 0.42f});
    w.cylinder({0, 3.8f, 0}, 2.38f, 0.32f, A, p18);
    // The ribs run from 0.82 to 4.08, 0.04 past the core at each end, which hides their ends in
    // the ring below and the collar above.
    for (int k = 0; k < 8; k++) {
        float c = std::cos(angle(k)), s = std::sin(angle(k));
        w.beam({2.27f * c, 0.82f, 2.27f * s}, {2.27f * c, 4.08f, 2.27f * s}, 0.1f, B, p18);
    }
    for (int k = 0; k < 8; k++)
        w.cylinder({2.34f * std::cos(angle(k)), 3.95f, 2.34f * std::sin(angle(k))}, 0.14f, 0.2f, F, p18);

    const PartAnim p38{0.38f};
    w.cylinder({0, 4.12f, 0}, 1.62f, 0.48f, B, p38);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.cylinder({0.82f * sx, 4.55f, 0.82f * sz}, 0.24f, 0.72f, A, p38);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.cylinder({0.82f * sx, 5.22f, 0.82f * sz}, 0.3f, 0.14f, F, p38);
    w.bevel_box({2.82f, 1.42f, 1.8f}, {0.54f, 0.82f, 0.38f}, 0.12f, G, p38);
    for (float y : {1.02f, 1.42f, 1.82f}) w.box({3.22f, y, 1.8f}, {0.04f, 0.08f, 0.22f}, H, {0.38f, 0.32f});
    w.beam({2.62f, 0.82f, 1.82f}, {1.84f, 1.06f, 1.26f}, 0.09f, C, p38);
    w.beam({-2.92f, 0.7f, -2.18f}, {2.9f, 0.7f, -2.18f}, 0.08f, H, p38);

    const PartAnim p56{0.56f};
    for (int k = 0; k < 8; k++) {
        float c = std::cos(angle(k)), s = std::sin(angle(k));
        w.beam({1.18f * c, 4.46f, 1.18f * s}, {2.82f * c, 6.46f, 2.82f * s}, 0.14f, C, p56);
    }
    // Continues from the end points of the struts above, so radius 2.82 and height 6.46 have to
    // change in both loops. The upper ends lie on a flattened ring, 2.18 in x but 0.34 in z,
    // because they meet a thin upright panel: for k = 2 the beam runs from z 2.82 in to z 0.34.
    for (int k = 0; k < 8; k++) {
        float c = std::cos(angle(k)), s = std::sin(angle(k));
        w.beam({2.82f * c, 6.46f, 2.82f * s}, {2.18f * c, 7.02f, 0.34f * s}, 0.1f, B, p56);
    }
    w.cylinder({0, 4.58f, 0}, 0.48f, 2.52f, A, p56);

    const PartAnim p72{0.72f};
    w.bevel_box({0, 9.62f, 0}, {2.38f, 3.92f, 0.2f}, 0.12f, G, p72);
    for (float x : series(-2.25f, 2.25f, 0.75f)) w.box({x, 9.62f, 0.04f}, {0.07f, 3.78f, 0.25f}, B, p72);
    for (float y : series(6.18f, 12.98f, 1.36f)) w.box({0, y, 0}, {2.48f, 0.09f, 0.29f}, E, {0.72f, 0.26f});
    for (float s : SIGNS) w.beam({2.4f * s, 5.84f, 0}, {2.4f * s, 13.55f, 0}, 0.09f, A, p72);

    const PartAnim p88{0.88f};
    w.beam({2.62f, 5.92f, -0.42f}, {3.02f, 11.62f, -0.64f}, 0.075f, B, p88);
    w.box({3.02f, 9.8f, -0.64f}, {0.22f, 0.34f, 0.1f}, H, {0.88f, 0.42f});
    w.cylinder({0, 13.54f, 0}, 0.4f, 0.54f, I, {0.88f, 1.62f});
    return w.take();
}

Mesh warehouse_mesh() {
    const vec3 A(0.11f, 0.14f, 0.16f), B(0.36f, 0.41f, 0.43f), C(0.2f, 0.24f, 0.26f), D(0.58f, 0.29f, 0.12f),
        E(0.51f, 0.57f, 0.58f), F(0.62f, 0.66f, 0.65f), G(0.018f, 0.025f, 0.03f), H(0.12f, 0.72f, 0.88f),
        I(0.96f, 0.76f, 0.18f), J(0.96f, 0.48f, 0.12f), K(1.0f, 0.84f, 0.54f);
    // Door centres of each long side, 3.4 apart. trim_x and light_x below are separate literals
    // derived from them and do not follow when these change.
    const float port_x[4] = {-5.1f, -1.7f, 1.7f, 5.1f};
    PartWriter w;
    w.bevel_box({0, 0.28f, 0}, {7.45f, 0.28f, 4.2f}, 0.25f, A, {0.0f});

    const PartAnim p15{0.15f};
    w.bevel_box({0, 2.48f, 0}, {7.05f, 2.16f, 3.62f}, 0.36f, B, p15);
    for (float s : SIGNS) w.bevel_box({6.98f * s, 2.42f, 0}, {0.52f, 1.72f, 2.72f}, 0.18f, C, p15);
    for (float s : SIGNS) w.cylinder({6.98f * s, 0.6f, 0}, 0.42f, 3.58f, D, p15);
    w.bevel_box({0, 4.9f, 0}, {6.72f, 0.46f, 2.92f}, 0.24f, E, p15);
    for (float x : series(-6.0f, 6.0f, 2.0f)) w.box({x, 5.38f, 0}, {0.095f, 0.13f, 3.02f}, F, p15);

    const PartAnim p32{0.32f};
    for (float sz : SIGNS)
        for (float x : port_x) w.bevel_box({x, 1.92f, 3.64f * sz}, {1.34f, 1.55f, 0.1f}, 0.08f, G, p32);
    // The door of ramp i carries marker 10 + i: front row 10..13, back row 14..17.
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 4; i++)
            w.bevel_box({port_x[i], 1.92f, side == 0 ? 3.76f : -3.76f}, {1.23f, 1.47f, 0.1f}, 0.1f, C,
                        {0.32f, 0.0f, static_cast<float>(10 + 4 * side + i)});
    // Two trims per door, 1.38 to either side of its centre: -5.1 gives -6.48 and -3.72. light_x
    // has five per door in steps of 0.54, here from -6.18 to -4.02.
    const float trim_x[8] = {-6.48f, -3.72f, -3.08f, -0.32f, 0.32f, 3.08f, 3.72f, 6.48f};
    const float light_x[20] = {-6.18f, -5.64f, -5.1f, -4.56f, -4.02f, -2.78f, -2.24f, -1.7f, -1.16f, -0.62f,
                               0.62f,  1.16f,  1.7f,  2.24f,  2.78f,  4.02f,  4.56f,  5.1f,  5.64f,  6.18f};
    for (float s : {1.0f, -1.0f}) {  // front row, then the back row
        vec3 trim = s > 0 ? H : J;
        for (float x : port_x) w.box({x, 3.52f, 3.84f * s}, {1.48f, 0.1f, 0.1f}, trim, {0.32f, 0.72f});
        for (float x : trim_x) w.box({x, 1.86f, 3.84f * s}, {0.1f, 1.55f, 0.1f}, trim, {0.32f, 0.42f});
        // The lights of both sides are written during the front pass; without this test the second
        // pass would add the same boxes again.
        if (s > 0)
            for (float sz : SIGNS)
                for (float x : light_x) w.box({x, 0.55f, 3.95f * sz}, {0.18f, 0.07f, 0.06f}, I, {0.32f, 0.08f});
        for (float x : port_x) w.cylinder({x, 3.76f, 4.04f * s}, 0.16f, 0.22f, trim, {0.32f, 0.82f});
    }

    const PartAnim p52{0.52f};
    const float vents[5] = {-5.35f, -2.68f, 0.0f, 2.68f, 5.35f};
    // The plate through each vent is narrower than the cylinder in x, 0.30 against 0.42, but wider
    // in z with 0.52, so it shows as a fin at front and back.
    for (float x : vents) w.cylinder({x, 5.35f, 0}, 0.42f, 1.28f, C, p52);
    for (float x : vents) w.box({x, 5.98f, 0}, {0.3f, 0.07f, 0.52f}, E, p52);
    w.beam({-6.35f, 4.44f, 3.16f}, {6.35f, 4.44f, 3.16f}, 0.12f, H, p52);
    for (float sz : SIGNS)
        for (float x : port_x) w.beam({x, 4.44f, 3.16f * sz}, {x, 3.58f, 3.5f * sz}, 0.08f, D, p52);
    w.beam({-6.35f, 4.44f, -3.16f}, {6.35f, 4.44f, -3.16f}, 0.12f, J, p52);

    const PartAnim p68{0.68f};
    for (float x : series(-6.1f, 6.1f, 3.05f)) w.bevel_box({x, 4.1f, 0}, {0.66f, 0.42f, 0.48f}, 0.11f, C, p68);
    // Three lights per box of the loop above, at its centre and 0.34 to either side: -6.1 gives
    // -6.44, -6.1 and -5.76. A change to that series has to be repeated here.
    for (float x : {-6.44f, -6.1f, -5.76f, -3.39f, -3.05f, -2.71f, -0.34f, 0.0f, 0.34f, 2.71f, 3.05f, 3.39f, 5.76f,
                    6.1f, 6.44f})
        w.box({x, 4.19f, 0.49f}, {0.08f, 0.04f, 0.03f}, H, {0.68f, 0.35f});
    w.beam({-6.65f, 0.78f, -3.3f}, {6.65f, 0.78f, -3.3f}, 0.09f, D, p68);
    w.beam({-6.65f, 0.98f, -3.3f}, {6.65f, 0.98f, -3.3f}, 0.055f, H, p68);

    const PartAnim p86{0.86f};
    w.beam({-6.28f, 5.3f, -2.35f}, {-6.28f, 8.55f, -2.35f}, 0.1f, F, p86);
    w.dish({-6.28f, 7.42f, -2.35f}, {-0.72f, 0.44f, -0.54f}, 0.72f, 0.22f, E, p86);
    w.cylinder({-6.28f, 8.45f, -2.35f}, 0.18f, 0.34f, I, {0.86f, 1.58f});
    w.beam({6.18f, 5.3f, 2.22f}, {6.18f, 8.72f, 2.22f}, 0.11f, F, p86);
    for (float x : {5.76f, 6.6f}) w.ellipsoid({x, 8.4f, 2.08f}, {0.25f, 0.18f, 0.22f}, K, {0.86f, 1.82f});
    w.beam({6.18f, 8.12f, 2.22f}, {5.52f, 7.44f, 1.48f}, 0.07f, D, p86);

    lay_ramps(w, BuildingKind::Warehouse);
    return w.take();
}

// Two stacked discs put the deck at height 1.0, and the flat markings end slightly above it so
// that they show. The box calls pass no angle, so parts placed on a circle choose between an x and
// a z orientation instead of turning with it.
Mesh landing_pad_mesh() {
    const vec3 A(0.16f, 0.17f, 0.19f), B(0.24f, 0.26f, 0.29f), C(0.1f, 0.09f, 0.09f), D(0.3f, 0.33f, 0.35f),
        E(0.2f, 0.85f, 1.0f), F(0.88f, 0.74f, 0.18f), G(0.55f, 0.58f, 0.6f), H(0.62f, 0.8f, 0.92f),
        I(0.2f, 0.26f, 0.3f);
    PartWriter w;
    // The slab, its markings and its rim lights share the first value -1, where the other builders
    // begin at 0; a new part of the slab needs it too.
    const PartAnim slab{-1.0f};
    w.cylinder({0, 0, 0}, 12.0f, 0.55f, A, slab);
    w.cylinder({0, 0.55f, 0}, 11.4f, 0.45f, B, slab);
    // k 2 and 6 lie on the z axis and get their long side along z; the other six, diagonals
    // included, run along x.
    for (int k = 0; k < 8; k++) {
        float th = static_cast<float>(k) * PI / 4.0f;
        vec3 half = (k == 2 || k == 6) ? vec3(0.1f, 0.02f, 5.6f) : vec3(5.6f, 0.02f, 0.1f);
        w.box({5.9f * std::cos(th), 1.01f, 5.9f * std::sin(th)}, half, A, slab);
    }
    w.cylinder({0, 1.0f, 0}, 3.1f, 0.03f, C, slab);
    w.cylinder({0, 0.96f, 0}, 3.6f, 0.1f, D, slab);
    for (int k = 0; k < 24; k++) {
        float th = static_cast<float>(k) * 2.0f * PI / 24.0f;
        w.box({10.9f * std::cos(th), 1.06f, 10.9f * std::sin(th)}, {0.28f, 0.1f, 0.28f}, E, {-1.0f, 0.9f});
    }
    // The cross ends at 1.07, just 0.01 above the disc of radius 3.6, whose top is 0.96 + 0.1 =
    // 1.06. Set any lower, its middle would sink into the disc.
    w.box({0, 1.04f, 0}, {4.5f, 0.03f, 0.35f}, E, {-1.0f, 0.55f});
    w.box({0, 1.04f, 0}, {0.35f, 0.03f, 4.5f}, E, {-1.0f, 0.55f});
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.box({3.9f * sx, 1.04f, 3.9f * sz}, {1.1f, 0.03f, 0.16f}, F, {-1.0f, 0.35f});
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.box({3.9f * sx, 1.04f, 3.9f * sz}, {0.16f, 0.03f, 1.1f}, F, {-1.0f, 0.35f});

    const PartAnim p55{0.55f};
    for (float sx : SIGNS)
        for (float x : {7.7f, 8.1f})
            for (float sz : SIGNS)
                for (float z : {7.7f, 8.1f}) w.box({x * sx, 2.0f, z * sz}, {0.07f, 2.0f, 0.07f}, G, p55);
    for (float sx : SIGNS)
        for (float sz : SIGNS)
            for (float y : series(0.7f, 3.85f, 1.05f)) w.box({7.9f * sx, y, 7.9f * sz}, {0.26f, 0.04f, 0.26f}, D, p55);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.box({7.9f * sx, 4.05f, 7.9f * sz}, {0.34f, 0.1f, 0.34f}, G, p55);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.box({7.9f * sx, 4.25f, 7.9f * sz}, {0.22f, 0.16f, 0.22f}, E, {0.55f, 0.9f});

    // Rim segments every 15 degrees. Skipping multiples of 6 leaves the axis directions open,
    // where the side slabs adjoin; k = 0 is excluded by the start value, and twenty segments
    // remain.
    for (int k = 1; k <= 23; k++) {
        if (k % 6 == 0) continue;
        float th = static_cast<float>(k) * PI / 12.0f;
        // The remainder folds the second half turn onto the first: k = 16 counts as 4, so opposite
        // segments get the same orientation.
        int q = k % 12;  // along x near the z axis (k 4, 5, 7, 8 and 16, 17, 19, 20), else along z
        bool across = q == 4 || q == 5 || q == 7 || q == 8;
        vec3 half = across ? vec3(1.35f, 0.28f, 0.16f) : vec3(0.16f, 0.28f, 1.35f);
        w.box({11.25f * std::cos(th), 1.28f, 11.25f * std::sin(th)}, half, D, slab);
    }
    // 0.39 is close to PI / 8, which puts these marks midway between the eight arms. k 0, 3, 4 and
    // 7 fall at about 22, 157, 202 and 337 degrees, nearest the x axis, and so lie along x.
    for (int k = 0; k < 8; k++) {
        float th = 0.39f + static_cast<float>(k) * PI / 4.0f;
        bool along_x = k == 0 || k == 3 || k == 4 || k == 7;
        vec3 half = along_x ? vec3(1.6f, 0.02f, 0.22f) : vec3(0.22f, 0.02f, 1.6f);
        w.box({4.6f * std::cos(th), 1.02f, 4.6f * std::sin(th)}, half, C, slab);
    }
    const float spokes[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (auto [sx, sz] : spokes) w.beam({3.555f * sx, 1.1f, 3.555f * sz}, {7.9f * sx, 1.1f, 7.9f * sz}, 0.09f, D, slab);
    // The inner edge at 12.9 - 1.4 = 11.5 lies inside the pad's radius of 12. Even at the slab's
    // corners, 2.6 off the axis, the circle reaches 11.71, so no gap opens.
    for (float s : SIGNS) w.box({12.9f * s, 0.28f, 0}, {1.4f, 0.28f, 2.6f}, A, slab);
    for (float s : SIGNS) w.box({0, 0.28f, 12.9f * s}, {2.6f, 0.28f, 1.4f}, A, slab);

    const PartAnim p75{0.75f};
    for (float s : SIGNS) w.box({0, 1.25f, 4.3f * s}, {0.36f, 1.25f, 0.36f}, G, p75);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.cylinder({1.55f * sx, 0.3f, 3.9f * sz}, 0.62f, 2.05f, H, p75);
    for (float sx : SIGNS)
        for (float y : {0.85f, 1.65f})
            for (float sz : SIGNS) w.cylinder({1.55f * sx, y, 3.9f * sz}, 0.68f, 0.1f, G, p75);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.frustum({1.55f * sx, 2.35f, 3.9f * sz}, 0.62f, 0.24f, 0.42f, G, p75);
    // The next beam begins where this one ends, at height 2.1 and 1.0 from the centre, so the
    // joint has to be moved in both lines.
    for (float s : {1.0f, -1.0f}) w.beam({0, 2.45f, 4.3f * s}, {0, 2.1f, 1.0f * s}, 0.13f, G, p75);
    for (float s : {1.0f, -1.0f}) w.beam({0, 2.1f, 1.0f * s}, {0, 1.15f, 0.3f * s}, 0.09f, I, p75);
    for (float s : SIGNS) w.box({0.72f, 1.55f, 4.3f * s}, {0.34f, 0.26f, 0.16f}, D, p75);
    for (float s : SIGNS) w.box({0, 2.62f, 4.3f * s}, {0.2f, 0.12f, 0.2f}, E, {0.75f, 0.9f});
    for (float s : SIGNS)
        for (float z : {6.2f, 7.1f, 8.0f}) w.box({0, 0.58f, z * s}, {0.42f, 0.03f, 0.28f}, F, {0.75f, 0.35f});

    // The third argument repeats the first value of p75; the main base and the warehouse leave it
    // at its default.
    lay_ramps(w, BuildingKind::LandingPad, 0.75f);
    return w.take();
}

}  // namespace vesk::mesh
