// Extractor, Fabricator and TessFactory.

#include <cmath>

#include "structures/building_meshes.h"
#include "structures/part_writer.h"

namespace vesk::mesh {

using structures::PartAnim;
using structures::PartWriter;
using structures::series;
using structures::lay_ramps;
using glm::vec3;

using structures::PI;
using structures::SIGNS;

// Parts are laid in rising construction phase, from 0 for the foundation to 0.9 for the lamp mast,
// and the ramps come last. Boxes take a centre and half extents, so a part's top is centre plus
// half; cylinders take the height of their base. Neighbouring parts mostly overlap a little, so
// moving one usually means checking what it is sunk into.
Mesh extractor_mesh() {
    const vec3 A(0.14f, 0.17f, 0.18f), B(0.2f, 0.24f, 0.24f), C(0.58f, 0.62f, 0.59f), D(0.34f, 0.39f, 0.38f),
        E(0.48f, 0.53f, 0.5f), F(0.018f, 0.025f, 0.024f), G(0.055f, 0.075f, 0.075f), H(0.79f, 0.38f, 0.13f),
        I(0.96f, 0.72f, 0.16f), J(0.36f, 0.16f, 0.065f), K(0.18f, 0.76f, 0.82f), L(0.48f, 0.2f, 0.075f),
        M(1.0f, 0.84f, 0.56f), N(1.0f, 0.3f, 0.12f);
    PartWriter w;
    const PartAnim p0{0.0f};
    // Centre 0.3 and half height 0.3 put the slab's underside on the ground and its top at 0.6.
    w.bevel_box({0, 0.3f, 0}, {4.45f, 0.3f, 4.55f}, 0.22f, A, p0);
    for (float s : SIGNS)
        for (float z : {-3.72f, 0.0f, 3.72f}) w.cylinder({4.2f * s, 0, z}, 0.38f, 0.72f, B, p0);
    for (float s : SIGNS)
        for (float z : {-3.72f, 0.0f, 3.72f}) w.bevel_box({4.2f * s, 0.12f, z}, {0.66f, 0.12f, 0.66f}, 0.1f, C, p0);
    // The base starts at 0.55, 0.05 under the slab's top, so no gap shows. Its axis at z -0.65 is
    // shared by the column, blades and caps further down; move them together.
    w.cylinder({0, 0.55f, -0.65f}, 2.08f, 0.48f, B, p0);
    for (float s : SIGNS) w.box({3.28f * s, 0.72f, 0}, {0.16f, 0.14f, 3.92f}, C, p0);

    const PartAnim p16{0.16f};
    // The two blocks run from x 1.2 to 4.04 on their sides, which leaves a passage 2.4 wide down
    // the middle.
    for (float s : SIGNS) w.bevel_box({2.62f * s, 2.58f, 0.55f}, {1.42f, 1.94f, 3.4f}, 0.34f, D, p16);
    for (float s : SIGNS) w.box({4.06f * s, 2.52f, 0.45f}, {0.11f, 1.42f, 2.66f}, B, p16);
    for (float s : SIGNS)
        for (float sz : SIGNS)
            for (float z : {0.7f, 2.1f}) w.box({4.15f * s, 2.5f, z * sz}, {0.08f, 1.48f, 0.1f}, C, p16);
    // Closes the passage from above: its half width of 1.28 reaches 0.08 into the block on either
    // side.
    w.bevel_box({0, 4.3f, 0.3f}, {1.28f, 0.48f, 3.5f}, 0.2f, E, p16);
    // A near-black panel whose front face at z 3.92 lies just behind the door's back face at 3.95,
    // so it backs the doorway.
    w.box({0, 1.96f, 3.82f}, {1.18f, 1.3f, 0.1f}, F, p16);
    w.box({0, 0.64f, 0.55f}, {1.14f, 0.07f, 3.54f}, G, p16);
    // Six glowing bars on the +x side only; the next line adds two in another colour at the same
    // 0.36 spacing, 3.38 and 3.74.
    for (float y : series(1.22f, 3.02f, 0.36f)) w.box({4.18f, y, 1.72f}, {0.045f, 0.12f, 0.42f}, H, {0.16f, 0.28f});
    for (float y : {3.38f, 3.74f}) w.box({4.18f, y, 1.72f}, {0.045f, 0.12f, 0.42f}, I, {0.16f, 0.28f});

    w.bevel_box({0, 3.48f, 4.04f}, {1.6f, 0.22f, 0.24f}, 0.08f, H, {0.32f, 0.3f});
    // The posts reach up to 3.4 and the lintel starts at 3.26, so the frame joins without a gap.
    // Their inner faces at x 1.26 leave 0.06 on either side of the door, which is 1.2 wide from
    // its centre.
    for (float s : SIGNS) w.box({1.48f * s, 1.98f, 4.04f}, {0.22f, 1.42f, 0.24f}, H, {0.32f, 0.2f});
    // The fields are phase, emission and door marker in that order, so the zero emission has to be
    // spelled out to reach the marker 2.
    w.bevel_box({0, 1.92f, 4.07f}, {1.2f, 1.28f, 0.12f}, 0.1f, J, {0.32f, 0.0f, 2.0f});
    // The strips carry the door's marker as well, so that code reading anim.z takes them and the
    // slab as one door. They are sunk 0.025 into its front face at z 4.19 and stand out 0.045.
    for (float y : series(1.02f, 2.78f, 0.44f))
        w.box({0, y, 4.2f}, {1.08f, 0.045f, 0.035f}, H, {0.32f, 0.18f, 2.0f});
    // A bare phase leaves emission, door and spin at zero, so those channels keep what the
    // primitive wrote.
    w.box({0, 3.82f, 4.2f}, {0.58f, 0.16f, 0.18f}, G, {0.32f});
    for (float s : SIGNS) w.ellipsoid({0.38f * s, 3.83f, 4.4f}, {0.11f, 0.11f, 0.07f}, H, {0.32f});

    const PartAnim p49{0.49f};
    w.cylinder({0, 1.02f, -0.65f}, 1.25f, 4.95f, B, p49);
    w.cylinder({0, 1.16f, -0.65f}, 0.62f, 4.66f, C, p49);
    // Six blades climb round the column 60 degrees apart, each 0.54 higher than the last. For k =
    // 3 the angle is 180 degrees and the centre is x -1.48, y 3.64, z -0.65. The boxes keep to the
    // model axes and are not turned to the angle. These are the only parts in the three builders
    // here with a spin value.
    for (int k = 0; k < 6; k++) {
        float th = static_cast<float>(k) * PI / 3.0f;
        w.box({1.48f * std::cos(th), 2.02f + 0.54f * static_cast<float>(k), -0.65f + 1.48f * std::sin(th)},
              {0.78f, 0.12f, 0.24f}, H, {0.49f, 0.42f, 0.0f, 1.0f});
    }
    w.cylinder({0, 5.78f, -0.65f}, 1.46f, 0.44f, J, p49);
    // Ends at 6.28, so only the top 0.06 rises above the wider cap, which ends at 6.22.
    w.cylinder({0, 5.92f, -0.65f}, 1.18f, 0.36f, H, {0.49f, 0.54f});
    // Both struts start inside the column, 1.08 from an axis with radius 1.25, and end inside a
    // side block, which hides their ends.
    w.beam({-1.08f, 4.72f, -0.65f}, {-2.55f, 4.18f, -2.44f}, 0.13f, C, p49);
    w.beam({1.08f, 4.72f, -0.65f}, {2.55f, 4.18f, -2.44f}, 0.13f, C, p49);

    const PartAnim p65{0.65f};
    w.cylinder({-2.64f, 4.64f, -1.82f}, 0.66f, 1.56f, J, p65);
    // The band ends level with the tank: 6.02 + 0.18 and 4.64 + 1.56 both give 6.2. A change to
    // the tank's height has to move the band too; the second tank and its band meet at 5.98 in the
    // same way.
    w.cylinder({-2.64f, 6.02f, -1.82f}, 0.74f, 0.18f, H, {0.65f, 0.28f});
    w.cylinder({2.62f, 4.64f, -1.76f}, 0.62f, 1.34f, G, p65);
    w.cylinder({2.62f, 5.8f, -1.76f}, 0.7f, 0.18f, K, {0.65f, 0.34f});
    // Pipes to the tanks end on the tank axis, well inside the wall, so a small change in radius
    // opens no gap.
    w.beam({-1.08f, 5.08f, -0.65f}, {-2.64f, 5.28f, -1.82f}, 0.15f, L, p65);
    w.beam({1.08f, 4.82f, -0.65f}, {2.62f, 5.1f, -1.76f}, 0.14f, C, p65);
    w.beam({-2.64f, 4.92f, -1.82f}, {-3.1f, 3.54f, 1.08f}, 0.11f, H, p65);
    w.beam({2.62f, 4.9f, -1.76f}, {3.12f, 3.18f, 1.02f}, 0.1f, K, p65);
    for (float s : SIGNS) w.bevel_box({4.16f * s, 2.42f, -1.08f}, {0.12f, 0.82f, 0.96f}, 0.05f, B, p65);
    for (float s : SIGNS)
        for (float y : series(1.92f, 3.0f, 0.36f)) w.box({4.29f * s, y, -1.08f}, {0.045f, 0.055f, 0.72f}, C, p65);
    const vec3 plates[4] = {{-4.17f, 2.04f, -0.3f}, {4.17f, 2.04f, 1.24f}, {-4.17f, 2.04f, 2.12f}, {4.17f, 2.04f, -2.06f}};
    for (vec3 c : plates) w.box(c, {0.035f, 0.3f, 0.38f}, L, p65);
    // Two rivets per plate, 0.22 above and below its centre at 2.04. The sign of c.x picks the
    // side, and x 4.21 sits 0.005 outside the plate's face, so about half of a rivet shows.
    for (vec3 c : plates)
        for (float y : {1.82f, 2.26f}) w.ellipsoid({c.x > 0 ? 4.21f : -4.21f, y, c.z}, vec3(0.05f), C, p65);

    const PartAnim p8{0.8f};
    w.bevel_box({-3.4f, 4.82f, -2.32f}, {0.44f, 0.26f, 0.44f}, 0.1f, B, p8);
    w.beam({-3.4f, 5.04f, -2.32f}, {-3.72f, 8.12f, -2.32f}, 0.11f, C, p8);
    w.beam({-3.72f, 7.76f, -2.32f}, {-2.92f, 7.1f, -2.32f}, 0.07f, B, p8);
    // The mast leans outward, but the three bars share one x range. That range is wide enough for
    // the mast to pass through all of them: at y 6.72 it stands near x -3.57.
    for (float y : {6.72f, 7.32f, 7.92f}) w.beam({-4.2f, y, -2.32f}, {-3.24f, y, -2.32f}, 0.055f, K, p8);
    w.ellipsoid({-3.72f, 8.22f, -2.32f}, vec3(0.22f), K, p8);
    w.beam({-3.4f, 5.02f, -2.32f}, {-2.36f, 4.64f, -1.56f}, 0.05f, G, p8);

    const PartAnim p9{0.9f};
    w.bevel_box({3.48f, 4.86f, -2.38f}, {0.42f, 0.26f, 0.42f}, 0.1f, B, p9);
    w.beam({3.48f, 5.08f, -2.38f}, {4.02f, 9.1f, -2.38f}, 0.13f, C, p9);
    w.beam({4.02f, 8.78f, -2.38f}, {3.28f, 8.02f, -2.38f}, 0.075f, B, p9);
    w.beam({4.02f, 8.82f, -2.38f}, {4.02f, 8.82f, -0.18f}, 0.1f, C, p9);
    // The lamps are centred 0.08 below the arm at y 8.82 and are thick enough to enclose it, so
    // they look threaded on it.
    for (float z : {-2.18f, -1.46f, -0.74f}) w.bevel_box({4.02f, 8.74f, z}, {0.27f, 0.21f, 0.23f}, 0.07f, M, {0.9f, 1.72f});
    // The beacon's top at 9.44 is the highest point apart from the ramps. measure_kind_scale
    // divides the spec height by it, so raising the beacon flattens the whole building.
    w.cylinder({4.02f, 9.1f, -2.38f}, 0.2f, 0.34f, N, {0.9f, 1.65f});
    w.beam({3.48f, 5.06f, -2.38f}, {2.48f, 4.66f, -1.42f}, 0.05f, G, p9);

    // No phase is passed, so the ramps get the default of -1 and not one of the building's own
    // phases. The doorway was built by hand above, which is why no gate call appears.
    lay_ramps(w, BuildingKind::Extractor);
    return w.take();
}

// Built like the extractor, in rising phases with the ramps last, but the passage between the side
// blocks is open to a door at both ends. Roof parts start slightly below the roof plate's top at y
// 5.0.
Mesh fabricator_mesh() {
    const vec3 A(0.16f, 0.19f, 0.21f), B(0.21f, 0.27f, 0.3f), C(0.58f, 0.64f, 0.64f), D(0.31f, 0.39f, 0.42f),
        E(0.43f, 0.52f, 0.54f), F(0.025f, 0.035f, 0.04f), G(0.1f, 0.14f, 0.16f), H(0.92f, 0.48f, 0.12f),
        I(0.42f, 0.2f, 0.08f), J(0.18f, 0.82f, 0.94f), K(0.08f, 0.34f, 0.4f), L(0.96f, 0.72f, 0.18f),
        M(0.53f, 0.24f, 0.1f), N(1.0f, 0.82f, 0.52f), O(1.0f, 0.32f, 0.14f);
    PartWriter w;
    const PartAnim p0{0.0f};
    w.bevel_box({0, 0.28f, 0}, {3.72f, 0.28f, 3.58f}, 0.18f, A, p0);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.box({3.45f * sx, 0.18f, 3.28f * sz}, {0.48f, 0.18f, 0.48f}, B, p0);
    for (float s : SIGNS) w.box({2.65f * s, 0.62f, 0}, {0.18f, 0.16f, 3.15f}, C, p0);

    const PartAnim p14{0.14f};
    // The inner faces at x 1.23 form a passage along z, and the door frames, the chambers and the
    // ceiling bar are placed to fit it.
    for (float s : SIGNS) w.bevel_box({2.35f * s, 2.45f, 0}, {1.12f, 1.98f, 3.26f}, 0.3f, D, p14);
    for (float s : SIGNS) w.box({3.46f * s, 2.38f, 0}, {0.12f, 1.46f, 2.55f}, B, p14);
    for (float s : SIGNS)
        for (float sz : SIGNS)
            for (float z : {0.72f, 2.15f}) w.box({3.58f * s, 2.35f, z * sz}, {0.1f, 1.58f, 0.1f}, C, p14);
    w.bevel_box({0, 4.2f, 0}, {1.38f, 0.58f, 3.25f}, 0.22f, E, p14);
    w.bevel_box({0, 4.82f, 0}, {3.55f, 0.18f, 3.38f}, 0.12f, B, p14);
    for (float s : SIGNS) w.box({0, 1.92f, 2.94f * s}, {1.22f, 1.32f, 0.1f}, F, p14);
    w.box({0, 0.64f, 0}, {1.18f, 0.08f, 3.18f}, G, p14);

    // Back door (door 2, −z) and front door (door 3, +z).
    w.bevel_box({0, 3.42f, -3.48f}, {1.62f, 0.22f, 0.24f}, 0.08f, H, {0.32f, 0.35f});
    for (float s : SIGNS) w.box({1.48f * s, 1.92f, -3.48f}, {0.22f, 1.42f, 0.24f}, H, {0.32f, 0.22f});
    // Marker numbers belong to the kind and don't name a side: 2 is the back door here but the
    // front door of the extractor. The strips below must use the same number as their slab.
    w.bevel_box({0, 1.88f, -3.505f}, {1.2f, 1.28f, 0.12f}, 0.1f, I, {0.32f, 0.0f, 2.0f});
    for (float y : series(0.98f, 2.74f, 0.44f))
        w.box({0, y, -3.64f}, {1.08f, 0.045f, 0.035f}, H, {0.32f, 0.2f, 2.0f});
    for (float s : SIGNS) w.box({0, 3.78f, 3.66f * s}, {0.58f, 0.16f, 0.16f}, G, {0.32f});
    for (float s : SIGNS) w.ellipsoid({0.38f * s, 3.79f, -3.84f}, {0.11f, 0.11f, 0.07f}, H, {0.32f});
    w.bevel_box({0, 3.42f, 3.48f}, {1.62f, 0.22f, 0.24f}, 0.08f, J, {0.32f, 0.35f});
    for (float s : SIGNS) w.box({1.48f * s, 1.92f, 3.48f}, {0.22f, 1.42f, 0.24f}, J, {0.32f, 0.22f});
    // The front slab mirrors the back one at z 3.505 in other colours; a change to the size of one
    // has to be repeated for the other, strips included.
    w.bevel_box({0, 1.88f, 3.505f}, {1.2f, 1.28f, 0.12f}, 0.1f, K, {0.32f, 0.0f, 3.0f});
    for (float y : series(0.98f, 2.74f, 0.44f))
        w.box({0, y, 3.64f}, {1.08f, 0.045f, 0.035f}, J, {0.32f, 0.2f, 3.0f});
    for (float s : SIGNS) w.ellipsoid({0.38f * s, 3.79f, 3.84f}, {0.11f, 0.11f, 0.07f}, J, {0.32f});

    const PartAnim p49{0.49f};
    w.cylinder({0, 0.72f, -1.72f}, 0.82f, 2.55f, I, p49);
    w.cylinder({0, 3.25f, -1.72f}, 0.96f, 0.28f, H, {0.49f, 0.55f});
    for (int k = 0; k < 6; k++) {
        float th = static_cast<float>(k) * PI / 3.0f;
        float c = std::cos(th), s = std::sin(th), kf = static_cast<float>(k);
        w.beam({0.34f * c, 1.1f + 0.3f * kf, -1.72f + 0.34f * s}, {0.68f * c, 1.28f + 0.3f * kf, -1.72f + 0.68f * s},
               0.1f, H, p49);
    }
    w.bevel_box({0, 1.05f, 1.82f}, {0.92f, 0.34f, 0.84f}, 0.14f, K, p49);
    // Four blocks at x 0.22 and 0.64 on either side, sunk 0.03 into the bench, whose top is at
    // 1.39.
    for (float s : SIGNS)
        for (float x : {0.22f, 0.64f}) w.box({x * s, 1.43f, 1.84f}, {0.14f, 0.07f, 0.62f}, C, p49);
    w.box({0, 1.58f, 2.48f}, {0.92f, 0.08f, 0.1f}, J, {0.49f, 0.6f});
    w.cylinder({0, 1.02f, 0}, 1.06f, 2.55f, B, p49);
    // A glowing band 0.06 wider than the chamber it wraps; at the same radius the two surfaces
    // would coincide.
    w.cylinder({0, 2.2f, 0}, 1.12f, 0.46f, L, {0.49f, 0.55f});
    for (float s : SIGNS) w.beam({0.92f * s, 2.15f, 0}, {2.42f * s, 3.45f, 0}, 0.14f, M, p49);
    for (float s : SIGNS) w.beam({0.82f * s, 1.35f, 0.55f}, {2.8f * s, 1.32f, 1.72f}, 0.11f, C, p49);

    const PartAnim p62{0.62f};
    for (float s : SIGNS) w.box({2.72f * s, 5.42f, 0}, {0.22f, 0.48f, 2.72f}, H, {0.62f, 0.1f});
    // The corner posts start inside the roof plate and end inside the rails, which span y 4.94 to
    // 5.9, so they visibly carry them.
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.cylinder({2.72f * sx, 4.86f, 2.65f * sz}, 0.24f, 0.58f, G, p62);
    // The girder's half width of 2.92 stops just short of the rails' outer faces at 2.94, so its
    // ends are buried in them.
    w.bevel_box({0, 5.7f, 0.42f}, {2.92f, 0.25f, 0.28f}, 0.09f, E, p62);
    w.bevel_box({0, 5.34f, 0.42f}, {0.62f, 0.42f, 0.56f}, 0.14f, G, p62);
    w.cylinder({0, 4.26f, 0.42f}, 0.3f, 1.05f, C, p62);
    w.cylinder({0, 4.08f, 0.42f}, 0.16f, 0.36f, J, {0.62f, 0.85f});
    for (float s : SIGNS)
        for (float x : {0.72f, 1.44f, 2.18f}) w.box({x * s, 5.02f, -2.36f}, {0.22f, 0.12f, 0.78f}, B, p62);

    const PartAnim p75{0.75f};
    // Starts at 4.92, which is 0.08 below the roof's top, to leave no gap under the tank.
    w.cylinder({-2.18f, 4.92f, -1.18f}, 0.68f, 1.72f, I, p75);
    w.cylinder({-2.18f, 6.5f, -1.18f}, 0.76f, 0.18f, H, {0.75f, 0.25f});
    w.cylinder({2.12f, 4.92f, 1.18f}, 0.62f, 1.48f, K, p75);
    w.cylinder({2.12f, 6.28f, 1.18f}, 0.7f, 0.18f, J, {0.75f, 0.35f});
    for (float s : SIGNS) w.box({3.62f * s, 2.52f, -1.35f}, {0.13f, 1.18f, 1.22f}, G, p75);
    for (float s : SIGNS)
        for (float z : series(-2.28f, -0.44f, 0.46f)) w.box({3.74f * s, 2.52f, z}, {0.06f, 1.02f, 0.08f}, C, p75);
    for (float s : SIGNS) w.box({3.62f * s, 2.35f, 1.58f}, {0.14f, 0.76f, 0.92f}, B, p75);
    for (float s : SIGNS)
        for (float y : series(1.84f, 2.86f, 0.34f)) w.box({3.75f * s, y, 1.58f}, {0.05f, 0.055f, 0.72f}, K, p75);
    // Only x and z of these points are used. The loops below supply the heights, 4.95 for the pipe
    // and 5.48 for its wider cap, so the y of 0 has no effect.
    const vec3 stacks[3] = {{-1.18f, 0, 2.38f}, {1.18f, 0, -2.38f}, {0, 0, -2.42f}};
    for (vec3 c : stacks) w.cylinder({c.x, 4.95f, c.z}, 0.28f, 0.62f, C, p75);
    for (vec3 c : stacks) w.cylinder({c.x, 5.48f, c.z}, 0.46f, 0.15f, B, p75);
    w.beam({-2.18f, 6.02f, -1.18f}, {-1.18f, 5.38f, -0.55f}, 0.12f, M, p75);
    w.beam({2.12f, 5.92f, 1.18f}, {1.18f, 5.32f, 0.62f}, 0.12f, K, p75);
    const vec3 plates[4] = {{-3.59f, 2.05f, -0.82f}, {-3.59f, 2.05f, 1.06f}, {3.59f, 2.05f, -1.48f}, {3.59f, 2.05f, 0.64f}};
    for (vec3 c : plates) w.box(c, {0.035f, 0.28f, 0.34f}, M, p75);
    // Rivets sit 0.21 above and below the plate centre at 2.05, on the side given by the sign of
    // c.x.
    for (vec3 c : plates)
        for (float y : {1.84f, 2.26f}) w.ellipsoid({c.x > 0 ? 3.635f : -3.635f, y, c.z}, vec3(0.05f), C, p75);

    const PartAnim p88{0.88f};
    w.bevel_box({3.28f, 5.22f, -1.92f}, {0.42f, 0.28f, 0.42f}, 0.1f, B, p88);
    w.beam({3.28f, 5.44f, -1.92f}, {3.88f, 9.18f, -1.92f}, 0.13f, C, p88);
    w.beam({3.88f, 8.88f, -1.92f}, {3.18f, 8.18f, -1.92f}, 0.08f, B, p88);
    w.beam({3.88f, 8.88f, -1.92f}, {3.88f, 8.88f, 0.42f}, 0.1f, C, p88);
    for (float z : {-1.78f, -0.98f, -0.18f}) w.bevel_box({3.88f, 8.8f, z}, {0.28f, 0.22f, 0.24f}, 0.08f, N, {0.88f, 1.72f});
    for (float z : {-1.78f, -0.98f, -0.18f}) w.box({3.66f, 8.7f, z}, {0.06f, 0.14f, 0.18f}, G, p88);
    // At 9.58 this is the top of the building, ramps aside, and so sets the kind's vertical scale.
    w.cylinder({3.88f, 9.2f, -1.92f}, 0.22f, 0.38f, O, {0.88f, 1.65f});
    w.beam({3.28f, 5.4f, -1.92f}, {2.48f, 4.92f, -1.18f}, 0.055f, G, p88);

    lay_ramps(w, BuildingKind::Fabricator);
    return w.take();
}

// A single hall with stacked roof tiers takes the place of the paired side blocks. Wide door at
// the front, smaller one at the back, then roof stacks, windows and masts by rising phase, with
// the ramps last.
Mesh tess_factory_mesh() {
    const vec3 A(0.1f, 0.13f, 0.17f), B(0.56f, 0.63f, 0.67f), C(0.34f, 0.39f, 0.45f), D(0.2f, 0.23f, 0.29f),
        E(0.66f, 0.42f, 0.82f), F(0.015f, 0.022f, 0.03f), G(0.96f, 0.7f, 0.14f), H(0.18f, 0.78f, 0.9f),
        I(0.46f, 0.18f, 0.07f), J(0.65f, 0.31f, 0.13f), K(1.0f, 0.84f, 0.54f);
    PartWriter w;
    const PartAnim p0{0.0f};
    w.bevel_box({0, 0.3f, 0}, {5.75f, 0.3f, 4.7f}, 0.26f, A, p0);
    for (float sx : SIGNS)
        for (float sz : SIGNS) w.cylinder({5.1f * sx, 0, 4.1f * sz}, 0.38f, 0.66f, B, p0);
    // These run from z 4.05 to 6.05, so they stick out 1.35 past the slab's front edge at 4.7.
    for (float s : SIGNS) w.box({2.3f * s, 0.44f, 5.05f}, {0.1f, 0.09f, 1.0f}, B, p0);

    const PartAnim p16{0.16f};
    w.bevel_box({0, 3.36f, 0}, {5.28f, 2.98f, 3.95f}, 0.42f, C, p16);
    // The ribs stand 0.11 proud of the walls. At the front, the middle three end at z 4.06, behind
    // the face of the dark door panel at 4.1, so they show only above and below it.
    for (float x : {-4.42f, -2.2f, 0.0f, 2.2f, 4.42f})
        for (float s : SIGNS) w.box({x, 3.42f, 3.9f * s}, {0.09f, 2.48f, 0.16f}, B, p16);
    // Each roof tier starts inside the one below: the hall ends at 6.34 and this tier starts at
    // 6.2, the next starts at 6.94 under this one's top of 7.04. Changing one height means
    // shifting all that stands on it.
    w.bevel_box({0, 6.62f, 0}, {4.92f, 0.42f, 3.52f}, 0.24f, D, p16);
    w.bevel_box({0, 7.32f, 0}, {3.58f, 0.38f, 2.24f}, 0.2f, C, p16);
    w.box({0, 7.76f, 0}, {4.06f, 0.12f, 0.22f}, E, {0.16f, 0.34f});

    const PartAnim p32{0.32f};
    w.bevel_box({0, 2.88f, 3.98f}, {2.78f, 2.46f, 0.12f}, 0.12f, F, p32);
    // Marker 1 is used for this front door, while the back door further down has 3. The slab is
    // 0.16 narrower per side than the dark panel behind it, which leaves a dark edge.
    w.bevel_box({0, 2.88f, 4.12f}, {2.62f, 2.34f, 0.12f}, 0.15f, D, {0.32f, 0.0f, 1.0f});
    w.box({0, 5.44f, 4.22f}, {2.92f, 0.12f, 0.12f}, E, {0.32f, 0.72f});
    for (float s : SIGNS) w.box({2.84f * s, 2.94f, 4.22f}, {0.12f, 2.42f, 0.12f}, E, {0.32f, 0.48f});
    // These stand in the slab, 0.04 in front of the door, and are no part of it, so they carry no
    // door marker.
    for (float s : SIGNS)
        for (float x : {0.45f, 1.35f, 2.25f}) w.box({x * s, 0.62f, 4.34f}, {0.24f, 0.07f, 0.06f}, G, {0.32f, 0.05f});

    // This doorway has its own phase, 0.46, written out in its four lines; change them together.
    w.bevel_box({0, 1.84f, -3.98f}, {1.38f, 1.36f, 0.11f}, 0.1f, F, {0.46f});
    w.bevel_box({0, 1.84f, -4.11f}, {1.26f, 1.26f, 0.11f}, 0.11f, D, {0.46f, 0.0f, 3.0f});
    w.box({0, 3.28f, -4.22f}, {1.52f, 0.1f, 0.1f}, H, {0.46f, 0.68f});
    for (float s : SIGNS) w.box({1.46f * s, 1.88f, -4.22f}, {0.1f, 1.3f, 0.1f}, H, {0.46f, 0.4f});

    const PartAnim p62{0.62f};
    for (float s : SIGNS) w.cylinder({3.72f * s, 6.52f, -2.72f}, 0.52f, 3.18f, D, p62);
    for (float s : SIGNS) w.cylinder({3.72f * s, 9.56f, -2.72f}, 0.62f, 0.22f, I, p62);
    for (float s : SIGNS) w.beam({3.72f * s, 6.72f, -2.72f}, {2.6784f * s, 5.62f, -1.92f}, 0.13f, J, p62);
    for (float x : series(-4.2f, 4.2f, 1.4f)) w.box({x, 5.78f, -3.98f}, {0.44f, 0.12f, 0.16f}, B, p62);
    w.beam({-4.75f, 1.02f, 3.66f}, {4.75f, 1.02f, 3.66f}, 0.1f, J, p62);
    w.beam({-4.75f, 1.28f, 3.68f}, {4.75f, 1.28f, 3.68f}, 0.06f, H, p62);

    const PartAnim p76{0.76f};
    for (float s : SIGNS)
        for (float x : {2.9f, 4.35f}) w.bevel_box({x * s, 4.84f, 3.98f}, {0.48f, 0.52f, 0.09f}, 0.08f, F, p76);
    // The panes are smaller than the dark boxes behind them, 0.32 against 0.48 in half width, so
    // the dark box shows as a frame.
    for (float s : SIGNS)
        for (float x : {2.9f, 4.35f}) w.box({x * s, 4.88f, 4.09f}, {0.32f, 0.34f, 0.04f}, H, {0.76f, 0.28f});
    for (float s : SIGNS) w.bevel_box({4.1f * s, 2.12f, 4.0f}, {0.62f, 0.92f, 0.12f}, 0.1f, D, p76);
    for (float s : SIGNS)
        for (float y : {1.62f, 2.12f, 2.62f}) w.box({4.1f * s, y, 4.14f}, {0.34f, 0.07f, 0.04f}, E, {0.76f, 0.3f});

    const PartAnim p88{0.88f};
    w.beam({-4.35f, 7.08f, 2.72f}, {-4.35f, 11.72f, 2.72f}, 0.09f, B, p88);
    // The axis points outward, up and to the front. Its length is about 1 (0.4624 + 0.2704 +
    // 0.2704 = 1.0032), which is worth keeping when the dish is turned.
    w.dish({-4.35f, 9.82f, 2.72f}, {-0.68f, 0.52f, 0.52f}, 0.78f, 0.23f, C, p88);
    // The light encloses the mast's tip at 11.72 and ends at 12.0, the highest point apart from
    // the ramps, which sets the vertical scale.
    w.cylinder({-4.35f, 11.58f, 2.72f}, 0.18f, 0.42f, E, {0.88f, 1.52f});
    w.beam({4.36f, 7.08f, -2.42f}, {4.36f, 11.48f, -2.42f}, 0.11f, B, p88);
    // One lamp 0.4 to either side of the mast at x 4.36.
    for (float x : {3.96f, 4.76f}) w.ellipsoid({x, 10.86f, -2.2f}, {0.26f, 0.18f, 0.22f}, K, {0.88f, 1.82f});

    lay_ramps(w, BuildingKind::TessFactory);
    return w.take();
}

}  // namespace vesk::mesh
