/*
 * Builds shapes by appending to a mesh: a shape notes the current vertex count, pushes its
 * vertices, then writes indices relative to that count, so many shapes can share one mesh. The
 * small helpers at the top do the pushing, and larger parts are composed of finished shapes, such
 * as ramps of slabs and gates of boxes. Round shapes store their first ring point again at the
 * end, so n segments take n + 1 vertices. The ramp and the gate stamp their marker into anim.z
 * last, over the range they have appended.
 */
#include "mesh/primitives.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

namespace vesk::mesh {
namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PRIMITIVES_PI = 3.14159265f;

// The emissive strength sits in y behind the −1 in x; z stays 0 until a marker is stamped over it.
vec4 rigid(float emissive) { return {-1.0f, emissive, 0.0f, 0.0f}; }

uint32_t base_of(const Mesh& m) { return static_cast<uint32_t>(m.vertices.size()); }

void vert(Mesh& m, vec3 pos, vec3 normal, vec3 color, vec4 anim) { m.vertices.push_back({pos, normal, color, anim}); }

void tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

// The four corners must be stored in order around the outline, because the split runs along the
// diagonal from q to q + 2.
void quad(Mesh& m, uint32_t q) {
    tri(m, q, q + 1, q + 2);
    tri(m, q, q + 2, q + 3);
}

// Angle of step i of a ring of n segments, in single precision.
float ring_angle(uint32_t i, uint32_t n) { return static_cast<float>(i) * TWO_PI / static_cast<float>(n); }

// Triangles between two rings of n segments starting at s and t.
void strip(Mesh& m, uint32_t s, uint32_t t, uint32_t n) {
    // The last step reads s + n and t + n, so both rings must hold n + 1 vertices.
    for (uint32_t i = 0; i < n; i++) {
        tri(m, s + i, t + i, s + i + 1);
        tri(m, t + i, t + i + 1, s + i + 1);
    }
}

// Centre vertex c and the 18-triangle fan over the ring starting at r.
void fan(Mesh& m, uint32_t c, uint32_t r, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) tri(m, c, r + i, r + i + 1);
}

vec3 normalize_floored(vec3 v, float floor_len) { return v / std::max(glm::length(v), floor_len); }

float sign_of(float z) { return z >= 0.0f ? 1.0f : -1.0f; }

// Upright side of a cylinder or frustum: 19 bottom/top vertex pairs and 18 quads.
void upright_side(Mesh& m, float cx, float cz, float y0, float rb, float rt, float h, float g, vec3 color,
                  float emissive) {
    uint32_t b0 = base_of(m);
    // g is the inward slope of the side, radius lost per unit of height, and tilts the normal up
    // by the same ratio. With radii 2 and 1 over height 1, g is 1 and the normal leans 45 degrees
    // upward; a cylinder has g = 0 and a level normal.
    float len = std::sqrt(1.0f + g * g);
    for (uint32_t i = 0; i <= 18; i++) {
        float a = ring_angle(i, 18);
        float c = std::cos(a), s = std::sin(a);
        vec3 n = vec3(c, g, s) / len;
        vert(m, {cx + rb * c, y0, cz + rb * s}, n, color, rigid(emissive));
        vert(m, {cx + rt * c, y0 + h, cz + rt * s}, n, color, rigid(emissive));
    }
    for (uint32_t i = 0; i < 18; i++) {
        // Bottom and top vertices alternate, so step i starts at b0 + 2i and its quad reaches into
        // the next pair.
        uint32_t b = b0 + 2 * i;
        tri(m, b, b + 1, b + 2);
        tri(m, b + 1, b + 3, b + 2);
    }
}

// The rim is stored again here instead of reusing the side's vertices, since those carry outward
// normals and the cap needs a flat one.
void cap(Mesh& m, float cx, float cz, float y, float r, float ny, vec3 color, float emissive) {
    uint32_t c = base_of(m);
    vec3 n(0.0f, ny, 0.0f);
    vert(m, {cx, y, cz}, n, color, rigid(emissive));
    for (uint32_t i = 0; i <= 18; i++) {
        float a = ring_angle(i, 18);
        vert(m, {cx + r * std::cos(a), y, cz + r * std::sin(a)}, n, color, rigid(emissive));
    }
    fan(m, c, c + 1, 18);
}

}  // namespace

// Corners are sign vectors scaled by the half extents. A corner is repeated on its three faces so
// that each face keeps its own flat normal.
void push_box(Mesh& m, vec3 c, vec3 h, vec3 color, float emissive) {
    struct Face {
        vec3 normal;
        vec3 corners[4];
    };
    const Face faces[6] = {
        {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},
        {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
        {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
        {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
        {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
        {{0, 0, -1}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},
    };
    for (const Face& f : faces) {
        uint32_t q = base_of(m);
        for (vec3 k : f.corners) vert(m, c + k * h, f.normal, color, rigid(emissive));
        quad(m, q);
    }
}

void add_cylinder(Mesh& m, float cx, float cz, float y0, float r, float h, vec3 color, float emissive) {
    upright_side(m, cx, cz, y0, r, r, h, 0.0f, color, emissive);
    cap(m, cx, cz, y0 + h, r, 1.0f, color, emissive);
}

void add_frustum(Mesh& m, float cx, float cz, float y0, float rb, float rt, float h, vec3 color, float emissive) {
    // The floor protects only the slope from a zero height; the side itself still uses h as given.
    float g = (rb - rt) / std::max(h, 0.0001f);
    upright_side(m, cx, cz, y0, rb, rt, h, g, color, emissive);
    // A radius near zero gets no cap, so a cone adds no collapsed triangles at its tip, and the
    // vertex count depends on the radii.
    if (rb >= 0.0001f) cap(m, cx, cz, y0, rb, -1.0f, color, emissive);
    if (rt >= 0.0001f) cap(m, cx, cz, y0 + h, rt, 1.0f, color, emissive);
}

void add_beam(Mesh& m, vec3 a, vec3 b, float r, vec3 color) {
    // With a equal to b the floors here and in s1 turn the division into a zero vector, so the
    // beam collapses to a point without NaN.
    vec3 d = (b - a) / std::max(glm::length(b - a), 0.00001f);
    // The cross product fades to nothing when both vectors are nearly parallel, so a steep beam
    // takes x as its reference instead of y.
    vec3 ref = std::abs(d.y) > 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    vec3 s1 = normalize_floored(glm::cross(ref, d), 0.00001f);
    vec3 s2 = glm::cross(d, s1);
    uint32_t s = base_of(m);
    for (vec3 end : {a, b}) {
        for (uint32_t k = 0; k <= 6; k++) {
            float ang = ring_angle(k, 6);
            vec3 dir = std::cos(ang) * s1 + std::sin(ang) * s2;
            vert(m, end + r * dir, dir, color, rigid(0.0f));
        }
    }
    strip(m, s, s + 7, 6);
}

void push_bevel_box(Mesh& m, vec3 c, vec3 h, float bevel, vec3 color, vec4 anim) {
    // The upper limit wins over the 0.001 floor when the smallest half extent is under 0.00125, so
    // the inset faces keep a positive size. For halves 0.02, 0.034, 0.026 and bevel 0.01 the limit
    // is 0.016, the bevel stays 0.01 and the inset halves are 0.01, 0.024 and 0.016.
    float beta = std::min(std::max(bevel, 0.001f), 0.8f * std::min({h.x, h.y, h.z}));
    vec3 in = h - vec3(beta);
    // Faces −x, +x, −y, +y, −z, +z.
    for (int axis = 0; axis < 3; axis++) {
        // u and v are the two axes other than the face's own: 1 and 2 for x, 0 and 2 for y, 0 and
        // 1 for z.
        int u = axis == 0 ? 1 : 0;
        int v = axis == 2 ? 1 : 2;
        for (float s : {-1.0f, 1.0f}) {
            uint32_t q = base_of(m);
            vec3 n(0.0f);
            n[axis] = s;
            // Contrast is baked into the vertex colour: faces on the negative side are darkened
            // here, edges brightened to 1.12 and corners set to 0.98.
            vec3 col = color * (s < 0 ? 0.94f : 1.0f);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (auto& k : corners) {
                vec3 p(0.0f);
                p[axis] = s * h[axis];
                p[u] = k[0] * in[u];
                p[v] = k[1] * in[v];
                vert(m, c + p, n, col, anim);
            }
            quad(m, q);
        }
    }
    // Edges: each joins the inset borders of two faces along the remaining axis.
    struct Edge {
        int a;
        float sa;
        int b;
        float sb;
    };
    const Edge edges[12] = {
        {0, -1, 1, -1}, {0, -1, 1, 1}, {0, 1, 1, -1}, {0, 1, 1, 1},  //
        {0, -1, 2, -1}, {0, -1, 2, 1}, {0, 1, 2, -1}, {0, 1, 2, 1},  //
        {1, -1, 2, -1}, {1, -1, 2, 1}, {1, 1, 2, -1}, {1, 1, 2, 1},
    };
    for (const Edge& e : edges) {
        // The axis numbers add up to 3, so this leaves the one the edge runs along: a = 0 and b =
        // 2 give 1.
        int t = 3 - e.a - e.b;
        vec3 n(0.0f);
        n[e.a] = e.sa;
        n[e.b] = e.sb;
        n = glm::normalize(n);
        uint32_t q = base_of(m);
        vec3 on_a(0.0f), on_b(0.0f);
        // on_a lies on the border of face a, at full extent along a and inset along b; on_b is the
        // reverse. The strip between them is the chamfer.
        on_a[e.a] = e.sa * h[e.a];
        on_a[e.b] = e.sb * in[e.b];
        on_b[e.a] = e.sa * in[e.a];
        on_b[e.b] = e.sb * h[e.b];
        // Along the free axis from its − end to its + end on face a, then back on face b.
        const std::pair<vec3, float> corners[4] = {{on_a, -1.0f}, {on_a, 1.0f}, {on_b, 1.0f}, {on_b, -1.0f}};
        for (auto [base, st] : corners) {
            vec3 p = base;
            p[t] = st * in[t];
            vert(m, c + p, n, color * 1.12f, anim);
        }
        quad(m, q);
    }
    // Corner triangles.
    const float inv_sqrt3 = 1.0f / std::sqrt(3.0f);
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                uint32_t t = base_of(m);
                vec3 n = vec3(sx, sy, sz) * inv_sqrt3;
                vec3 col = color * 0.98f;
                // Each vertex is at full extent on one axis and inset on the other two, exactly
                // where a face's border ends, so the triangle closes the hole left between three
                // chamfers.
                vert(m, c + vec3(sx * h.x, sy * in.y, sz * in.z), n, col, anim);
                vert(m, c + vec3(sx * in.x, sy * h.y, sz * in.z), n, col, anim);
                vert(m, c + vec3(sx * in.x, sy * in.y, sz * h.z), n, col, anim);
                tri(m, t, t + 1, t + 2);
            }
        }
    }
}

// Faces share the eight vertices, so the normals point diagonally outward and shading runs
// smoothly across the edges.
void push_corner_box(Mesh& m, vec3 c, vec3 h, vec3 color, vec4 anim) {
    uint32_t b = base_of(m);
    const float inv_sqrt3 = 1.0f / std::sqrt(3.0f);
    for (float sy : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            for (float sx : {-1.0f, 1.0f}) {
                vec3 k(sx, sy, sz);
                vert(m, c + k * h, k * inv_sqrt3, color, anim);
            }
        }
    }
    // These numbers rely on the loop order above: x changes fastest, then z, then y, so a vertex
    // is x + 2z + 4y with 0 for minus and 1 for plus. Vertex 5 is +x, −z, +y.
    const uint32_t tris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (auto& t : tris) tri(m, b + t[0], b + t[1], b + t[2]);
}

void push_ellipsoid(Mesh& m, vec3 c, vec3 r, vec3 color) {
    uint32_t s = base_of(m);
    // The rows run from the +y pole to the −y pole; a pole row is seven vertices at one point,
    // kept so that strip can treat all rows alike.
    for (uint32_t k = 0; k <= 4; k++) {
        float phi = static_cast<float>(k) * PRIMITIVES_PI / 4.0f;
        float sp = std::sin(phi), cp = std::cos(phi);
        for (uint32_t j = 0; j <= 6; j++) {
            float th = ring_angle(j, 6);
            float st = std::sin(th), ct = std::cos(th);
            vec3 p = c + vec3(r.x * sp * st, r.y * cp, r.z * sp * ct);
            // Dividing by the radii gives the true surface normal, which on a stretched shape
            // differs from the direction to the centre. The radii must not be zero.
            vec3 n = normalize_floored(vec3(sp * st / r.x, cp / r.y, sp * ct / r.z), 0.00001f);
            vert(m, p, n, color, rigid(0.0f));
        }
    }
    for (uint32_t k = 0; k < 4; k++) strip(m, s + 7 * k, s + 7 * (k + 1), 6);
}

void push_unit_sphere(Mesh& m, float anim_x, float anim_y, vec3 color) {
    uint32_t s = base_of(m);
    for (uint32_t k = 0; k <= 4; k++) {
        float phi = static_cast<float>(k) * PRIMITIVES_PI / 4.0f;
        for (uint32_t j = 0; j <= 8; j++) {
            float th = ring_angle(j, 8);
            // With radius 1 around the origin the position is also the unit normal, so p is passed
            // twice.
            vec3 p(std::sin(th) * std::sin(phi), std::cos(phi), std::cos(th) * std::sin(phi));
            vert(m, p, p, color, {anim_x, anim_y, 0.0f, 0.0f});
        }
    }
    for (uint32_t k = 0; k < 4; k++) strip(m, s + 9 * k, s + 9 * (k + 1), 8);
}

// All vertices sit at the anchor, so the mesh has no shape by itself. What tells them apart is
// anim: the row, 0 or 1, in z and the angle around the ring in w.
void push_limb_ring(Mesh& m, float anim_x, float anim_y, uint32_t n, vec3 anchor, vec3 color) {
    uint32_t s = base_of(m);
    for (float row : {0.0f, 1.0f})
        for (uint32_t i = 0; i <= n; i++)
            vert(m, anchor, {0, 1, 0}, color, {anim_x, anim_y, row, ring_angle(i, n)});
    strip(m, s, s + n + 1, n);
}

// Both rows hold the same four corners and differ only in anim.z. Vertices 0 to 3 are row 0 and 4
// to 7 row 1, and the triangles join them into four walls with open ends.
void push_limb_plate(Mesh& m, float anim_x, float a, float b, vec3 color) {
    uint32_t s = base_of(m);
    const vec3 corners[4] = {{-a, -b, -1}, {a, -b, -1}, {a, b, -1}, {-a, b, -1}};
    for (float row : {0.0f, 1.0f})
        for (vec3 p : corners) vert(m, p, {0, 1, 0}, color, {anim_x, 0.0f, row, 0.0f});
    const uint32_t tris[8][3] = {{0, 4, 1}, {1, 4, 5}, {1, 5, 2}, {2, 5, 6},
                                 {2, 6, 3}, {3, 6, 7}, {3, 7, 0}, {0, 7, 4}};
    for (auto& t : tris) tri(m, s + t[0], s + t[1], s + t[2]);
}

void push_slab(Mesh& m, float x, float w, float z0, float z1, float y0, float y1, float t, vec3 color,
               float emissive) {
    float x0 = x - w, x1 = x + w;
    float dz = z1 - z0, dy = y1 - y0;
    // The slab may run towards −z; the sign keeps the top normal pointing up and the end faces
    // pointing outward in both directions. A run of 4 with a drop of 3 gives the normal (0, 0.8,
    // 0.6), and with z reversed (0, 0.8, −0.6).
    float s = sign_of(dz);
    vec3 n = vec3(0.0f, std::abs(dz), -dy * s) / std::max(std::sqrt(dy * dy + dz * dz), 0.000001f);
    vec3 T0x0(x0, y0, z0), T0x1(x1, y0, z0), T1x0(x0, y1, z1), T1x1(x1, y1, z1);
    // The underside is the top shifted straight down, so t is a vertical thickness and the end
    // faces stay upright.
    vec3 B0x0(x0, y0 - t, z0), B0x1(x1, y0 - t, z0), B1x0(x0, y1 - t, z1), B1x1(x1, y1 - t, z1);
    auto face = [&](vec3 a, vec3 b, vec3 c, vec3 d, vec3 normal) {
        uint32_t q = base_of(m);
        for (vec3 p : {a, b, c, d}) vert(m, p, normal, color, rigid(emissive));
        quad(m, q);
    };
    face(T0x0, T0x1, T1x1, T1x0, n);
    face(B1x0, B1x1, B0x1, B0x0, -n);
    face(T0x0, T1x0, B1x0, B0x0, {-1, 0, 0});
    face(T1x1, T0x1, B0x1, B1x1, {1, 0, 0});
    face(T0x1, T0x0, B0x0, B0x1, {0, 0, -s});
    face(T1x0, T1x1, B1x1, B1x0, {0, 0, s});
}

void add_ramp(Mesh& m, const BuildingRamp& r) {
    size_t first = m.vertices.size();
    float x = r.x, w = r.a, h = r.b;
    float s = sign_of(r.z);
    // The ramp leads away from z = 0 on whichever side r.z lies, starting 0.45 inside it. For r.z
    // = 5 it runs from 4.55 to 13, for −5 from −4.55 to −13.
    float z0 = r.z - 0.45f * s;
    float z1 = r.z + 8.0f * s;
    // Deck height at a given z: h at the inner end, h − 3 at the outer end, h − 1.5 halfway. The
    // stripes use it to follow the slope.
    auto top = [&](float zeta) { return h - 3.0f * (zeta - z0) / (z1 - z0); };
    const vec3 deck(0.16f, 0.19f, 0.21f);
    const vec3 yellow(0.96f, 0.72f, 0.18f);
    push_slab(m, x, w, z0, z1, h, h - 3.0f, 0.4f, deck, 0.0f);
    // The body below starts 0.38 under the deck's top, inside its 0.4 thickness, so the two
    // overlap by 0.02 and show no gap.
    push_slab(m, x, w, z0, z1, h - 0.38f, h - 3.38f, 5.0f, deck, 0.0f);
    // Shifting by w less the rail's half width puts its outer side flush with the deck's edge.
    push_slab(m, x - (w - 0.09f), 0.09f, z0, z1, h + 0.1f, h - 2.9f, 0.14f, yellow, 0.18f);
    push_slab(m, x + (w - 0.09f), 0.09f, z0, z1, h + 0.1f, h - 2.9f, 0.14f, yellow, 0.18f);
    for (int k = 1; k <= 3; k++) {
        float mid = z0 + 0.25f * static_cast<float>(k) * (z1 - z0);
        float za = mid - 0.1f * s, zb = mid + 0.1f * s;
        // Raised by 0.03 and 0.05 thick, a stripe stands clear of the deck's surface while its
        // lower part sinks into it.
        push_slab(m, x, 0.55f * w, za, zb, top(za) + 0.03f, top(zb) + 0.03f, 0.05f, yellow, 0.12f);
    }
    float mid = z0 + 0.92f * (z1 - z0);
    float za = mid - 0.07f * s, zb = mid + 0.07f * s;
    push_slab(m, x, 0.72f * w, za, zb, top(za) + 0.03f, top(zb) + 0.03f, 0.05f, yellow, 0.26f);
    // The slabs were written with 0 in this channel, so the mark has to follow the last of them.
    set_anim_channel(m, first, 2, RAMP_MARK);
}

void push_gate(Mesh& m, const BuildingRamp& r, float door_marker, vec3 trim, vec3 door) {
    float x = r.x, z = r.z, w = r.a, h = r.b;
    float s = sign_of(z);
    // Depth of the house from the ramp edge inward: it stops 0.9 short of z = 0 but is never under
    // 1.6. For z = 5, d is 4.1, the half depth f 2.05 and the centre e 2.95; for z = 2 the minimum
    // applies.
    float d = std::max(std::abs(z) - 0.9f, 1.6f);
    float f = d / 2.0f;
    float e = z - s * f;
    const vec3 wall(0.28f, 0.30f, 0.33f);
    push_box(m, {x, h + 0.05f, e}, {w, 0.06f, f}, {0.20f, 0.22f, 0.24f}, 0.0f);
    push_box(m, {x - (w - 0.06f), h + 1.05f, e}, {0.07f, 1.0f, f}, wall, 0.0f);
    push_box(m, {x + (w - 0.06f), h + 1.05f, e}, {0.07f, 1.0f, f}, wall, 0.0f);
    push_box(m, {x, h + 1.05f, z - s * d}, {w, 1.05f, 0.08f}, {0.16f, 0.18f, 0.21f}, 0.0f);
    // The offset and the extra half length make the roof overhang the opening by 0.75.
    push_box(m, {x, h + 2.1f, z - s * (f - 0.35f)}, {w + 0.3f, 0.1f, f + 0.4f}, wall, 0.0f);
    for (float side : {-1.0f, 1.0f})
        push_box(m, {x + side * (w - 0.22f), h + 1.94f, z - 0.55f * s * d}, {0.05f, 0.03f, 0.42f * d}, trim, 0.65f);
    for (float side : {-1.0f, 1.0f})
        push_box(m, {x + side * (w + 0.18f), h + 1.05f, z}, {0.16f, 1.05f, 0.22f}, trim, 0.18f);
    push_bevel_box(m, {x, h + 2.22f, z}, {w + 0.34f, 0.18f, 0.22f}, 0.06f, trim, {-1.0f, 0.35f, 0.0f, 0.0f});
    // From here on only the door and its slats may be appended, since the marker goes to
    // everything up to the end of the mesh.
    size_t door_first = m.vertices.size();
    push_bevel_box(m, {x, h + 1.02f, z + 0.02f * s}, {w - 0.02f, 1.0f, 0.1f}, 0.08f, door, {-1.0f, 0.0f, 0.0f, 0.0f});
    // The slats' centres climb from 0.34 to 1.72 above h and stand 0.04 proud of the door's outer
    // face.
    for (int k = 0; k < 4; k++)
        push_box(m, {x, h + 0.34f + 0.46f * static_cast<float>(k), z + 0.13f * s}, {w - 0.1f, 0.035f, 0.03f}, trim,
                 0.2f);
    set_anim_channel(m, door_first, 2, door_marker);
}

void push_dish(Mesh& m, vec3 p, vec3 axis, float radius, float depth, vec3 color, float emissive) {
    vec3 n = axis / std::max(glm::length(axis), 0.00001f);
    vec3 ref = std::abs(n.y) > 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    // This normalize has no floor, so the axis needs a real length; the switch of ref above covers
    // an upright one.
    vec3 t1 = glm::normalize(glm::cross(ref, n));
    vec3 t2 = glm::cross(n, t1);
    auto u = [&](float th) { return std::cos(th) * t1 + std::sin(th) * t2; };
    uint32_t c = base_of(m);
    vert(m, p, n, color, rigid(emissive));
    for (int k = 1; k <= 3; k++) {
        float kf = static_cast<float>(k) / 3.0f;
        float rho = radius * kf;
        for (uint32_t j = 0; j <= 12; j++) {
            vec3 dir = u(ring_angle(j, 12));
            // The rings follow a parabola: at thirds of the radius the bowl has risen by 1/9, 4/9
            // and all of depth. The normal uses its slope, 2 · depth · rho / radius²; at the rim
            // of radius 2 and depth 1 that is 1, so it leans 45 degrees inward. The radius must
            // not be zero.
            vec3 pos = p + n * depth * (kf * kf) + rho * dir;
            vec3 nn = glm::normalize(n - (2.0f * depth * rho / (radius * radius)) * dir);
            vert(m, pos, nn, color, rigid(emissive));
        }
    }
    // The centre takes one vertex and each ring 13, hence the offsets 1, 14 and 27.
    uint32_t ring1 = c + 1, ring2 = c + 14, ring3 = c + 27;
    fan(m, c, ring1, 12);
    strip(m, ring1, ring2, 12);
    strip(m, ring2, ring3, 12);
    for (uint32_t j = 0; j < 12; j++) {
        // a and b are copies because add_beam grows the same vertex vector, which can move its
        // storage and leave references dangling.
        vec3 a = m.vertices[ring3 + j].pos;
        vec3 b = m.vertices[ring3 + j + 1].pos;
        add_beam(m, a, b, 0.045f * radius, color);
    }
    // Taken only now, as the twelve rim beams have added 168 vertices since c.
    uint32_t mast = base_of(m);
    for (vec3 end : {p, p + n * (depth + 0.62f * radius)}) {
        for (uint32_t j = 0; j <= 6; j++) {
            vec3 dir = u(ring_angle(j, 6));
            vert(m, end + 0.055f * radius * dir, dir, color, rigid(0.0f));
        }
    }
    strip(m, mast, mast + 7, 6);
}

void push_mount_plate(Mesh& m, float y, float w, float d) {
    // The plate's top ends at y − 0.01, just under the given height.
    push_box(m, {0.0f, y - 0.026f, 0.02f}, {0.55f * w, 0.016f, d}, {0.22f, 0.24f, 0.26f}, 0.0f);
    const vec3 bolts[4] = {{-0.92f * w, y - 0.04f, 0.02f - 0.8f * d},
                           {-0.92f * w, y - 0.04f, 0.02f + 0.8f * d},
                           {0.92f * w, y - 0.04f, 0.02f - 0.8f * d},
                           {0.92f * w, y - 0.04f, 0.02f + 0.8f * d}};
    for (vec3 b : bolts)
        push_bevel_box(m, b, {0.02f, 0.034f, 0.026f}, 0.01f, {0.42f, 0.45f, 0.47f}, {-1.0f, 0.1f, 0.0f, 0.0f});
}

Mesh progress_ring() {
    Mesh m;
    const vec3 color(0.2f, 0.85f, 1.0f);
    // The first and last pairs share a place but carry u = 0 and u = 1; a single shared pair would
    // make the last segment run backwards from 95/96 to 0.
    for (uint32_t i = 0; i <= 96; i++) {
        float u = static_cast<float>(i) / 96.0f;
        float a = TWO_PI * u;
        float s = std::sin(a), c = std::cos(a);
        vert(m, {0.82f * s, 0.0f, 0.82f * c}, {0, 1, 0}, color, {u, 0.0f, 0.0f, 0.0f});
        vert(m, {s, 0.0f, c}, {0, 1, 0}, color, {u, 1.0f, 0.0f, 0.0f});
    }
    // l steps from pair to pair; the last one, 190, reads up to 193, the final vertex.
    for (uint32_t l = 0; l <= 190; l += 2) {
        tri(m, l, l + 1, l + 2);
        tri(m, l + 1, l + 3, l + 2);
    }
    return m;
}

Mesh building_pillars() {
    Mesh m;
    // Each pile spans y from −1 to 0, so scaling it by a depth keeps its top at 0.
    for (float x : {-0.42f, 0.42f})
        for (float z : {-0.42f, 0.42f})
            push_box(m, {x, -0.5f, z}, {0.055f, 0.5f, 0.055f}, {0.24f, 0.26f, 0.29f}, 0.0f);
    return m;
}

}  // namespace vesk::mesh
