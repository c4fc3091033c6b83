#pragma once
// The order markers' triangles, built on the CPU: territory discs around main bases, beacons
// at order targets and dashed routes, all draped on the ground with the game's own heights
// and sized in screen pixels. No GPU here; the renderer uploads `vertices`.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "geo/sphere.h"
#include "markers/marker_order.h"
#include "terrain/terrain.h"
#include "world/records.h"

namespace vesk::markers {

// Camera-relative position and straight RGBA: the vertex buffer's 28-byte format.
struct MarkerVertex {
    glm::vec3 pos{0.0f};
    glm::vec4 color{0.0f};
};
static_assert(sizeof(MarkerVertex) == 28);

// One cached territory disc: world-space triangles (metres from the planet centre).
struct ZoneMesh {
    std::vector<std::array<DVec3, 3>> triangles;
    std::vector<glm::vec4> colors;  // one per triangle
    DVec3 dir{0.0, 1.0, 0.0};
    uint8_t side = 0;
};

// One cached height profile: a height every 8 m of arc length.
struct RouteHeights {
    std::vector<double> heights;
    uint64_t key = 0;
};

inline constexpr size_t ROUTE_CACHE_LIMIT = 16;
inline constexpr size_t MAX_DASHES = 600;
inline constexpr size_t DISC_FILL_TRIANGLES = 224;
inline constexpr size_t DISC_RIM_TRIANGLES = 80;

// What one update sees of the camera and the surface.
struct MarkerView {
    glm::mat4 view_proj{1.0f};
    DVec3 eye{0.0};
    DVec3 focus{0.0, 1.0, 0.0};
    double distance = 1.0;
    float width = 1.0f;   // surface pixels
    float height = 1.0f;

    static MarkerView of(const Camera& camera, float aspect, float width, float height);
    // Cosine of the horizon angle: a direction q is visible when dot(q, focus) reaches it.
    double horizon_cos() const;
    bool visible(const DVec3& q) const;
};

// A beacon's draped ring points in world space, kept from one frame to the next: the same
// target at the same screen scale needs no new height queries.
struct BeaconPoints {
    DVec3 target{0.0};
    double m = 0.0;
    std::vector<DVec3> points;
};

// The CPU side of the marker renderer: this frame's vertices, the handed-over orders and the
// per-game caches.
struct MarkerScene {
    std::vector<MarkerVertex> vertices;
    std::vector<MarkerOrder> orders;
    std::vector<MarkerOrder> rallies;
    std::vector<ZoneMesh> zones;
    std::vector<RouteHeights> route_cache;  // oldest first
    uint64_t profiles_sampled = 0;          // height profiles built so far
    std::vector<BeaconPoints> beacons;       // this frame's
    std::vector<BeaconPoints> last_beacons;  // the previous frame's

    MarkerScene() { vertices.reserve(65536); }
    // Clears `vertices`, then discs, beacons and dashes for this frame.
    void build(const MarkerView& view, const Terrain& terrain, std::span<const Building> buildings);
    // The per-game caches; a later world must not reuse them.
    void forget_game();

private:
    // The beacon's points, from the previous frame when target and scale are unchanged.
    std::span<const DVec3> beacon(const DVec3& target, double m, const Terrain& terrain);
};

// Ground height under a unit direction, as the units walk on it (full detail noise).
double ground_height(const Terrain& terrain, const DVec3& q);
// Metres one screen pixel covers at a world point, clamped to 0.001..5000.
double metres_per_pixel(const MarkerView& view, const DVec3& world);
// The route's cache key: the lowest 12 mantissa bits of each coordinate do not count.
uint64_t route_key(std::span<const DVec3> points);
// The unit direction at arc length s (metres) along the route with cumulative lengths `cum`.
DVec3 point_along(std::span<const DVec3> points, std::span<const double> cum, double s);
// A direction lifted `lift` metres above the ground, camera-relative.
glm::vec3 draped_vertex(const MarkerView& view, const Terrain& terrain, const DVec3& q, double lift);
// A ring band r0..r1 metres around n in 40 segments (r0 = 0: a filled disc).
void push_ring(std::vector<MarkerVertex>& out, const MarkerView& view, const Terrain& terrain, const DVec3& n,
               const DVec3& e1, const DVec3& e2, double r0, double r1, const glm::vec4& color, double lift);
// A ring 7..10 px and a 3 px dot at the target; m is metres per pixel there.
void push_beacon(std::vector<MarkerVertex>& out, const MarkerView& view, const Terrain& terrain, const DVec3& target,
                 double m, const glm::vec4& ring, const glm::vec4& dot);
// Dashes 14 px long and 4 px wide with 10 px gaps, up to the horizon and at most 600.
void build_route(MarkerScene& scene, const MarkerView& view, const Terrain& terrain, std::span<const DVec3> points,
                 const glm::vec4& color);
// The vertex capacity after a frame of `total` vertices: the next power of two when it grew.
uint64_t grown_capacity(uint64_t capacity, uint64_t total);

}  // namespace vesk::markers
