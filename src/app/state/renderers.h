#pragma once
// Every renderer the frame draws with and the per-frame inputs their updates read. One part of `AppState`.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "app/state/building_anim.h"
#include "app/state/ground_renderer_set.h"
#include "app/state/unit_interpolation.h"
#include "core/box.h"
#include "gpu/blit.h"
#include "markers/marker_order.h"
#include "sitemap/site_tiles.h"

// The renderers are boxed: a file that uses one includes its header.
namespace vesk {
struct HudDigits;
}
namespace vesk::app {
struct ObjectRenderers;
}
namespace vesk::bars {
struct BarRenderer;
}
namespace vesk::bubbles {
struct BubbleRenderer;
}
namespace vesk::globe {
struct GlobeRenderer;
}
namespace vesk::lasers {
struct LaserRenderer;
}
namespace vesk::lights {
struct NightLamps;
}
namespace vesk::markers {
struct MarkerRenderer;
}
namespace vesk::shadow_map {
struct ShadowMap;
}
namespace vesk::sitemap {
struct SiteMapRenderer;
}
namespace vesk::sky {
struct SkyRenderer;
struct SelectionOverlay;
}  // namespace vesk::sky
namespace vesk::structures {
struct WalkableSurface;
}
namespace vesk::texture {
struct EquirectTexture;
}

namespace vesk {

// The shadow step's counts of one frame (the shadow stress check reads them).
struct ShadowStats {
    uint64_t units_in_range = 0;
    uint64_t units_shadowed = 0;
    uint64_t buildings_in_range = 0;
    uint64_t buildings_shadowed = 0;
};

struct Renderers {
    // Out of line (app/state/renderers.cpp), where the boxed types are known.
    Renderers();
    Renderers(Renderers&&) noexcept;
    Renderers& operator=(Renderers&&) noexcept;
    ~Renderers();

    // Per-frame state the renderer updates read (app/frame/renderer_updates.cpp).
    app::UnitInterpolation interpolation;
    std::vector<app::BuildingAnim> frame_building_anims;  // beside frame_buildings, same index
    std::array<uint32_t, 2> tessarin_seen{};
    glm::vec3 sun{0.0f, 1.0f, 0.0f};
    double sky_time = 0.0;

    // Renderers. The world's own (app/render/world_renderers.cpp) exist once `create` built them.
    Box<shadow_map::ShadowMap> shadows;
    Box<lights::NightLamps> lamps;
    Box<globe::GlobeRenderer> globe;
    Box<texture::EquirectTexture> base_colour;  // "vesk_color.jpg", the globe's colour map
    Box<sky::SkyRenderer> sky;
    Box<sky::SelectionOverlay> overlay;
    // The unit, hopper and structure renderers (app/render/object_frame.cpp) and this frame's ramp
    // decks near the focus, on which the units stand.
    Box<app::ObjectRenderers> objects;
    std::vector<structures::WalkableSurface> frame_surfaces;
    float unit_scale = 1.0f;  // the walking unit's model scale, for its shadow casters
    // Ground renderers (app/render/ground_renderers.cpp); the obstacle cylinders come with each world.
    app::GroundRenderers ground_effects;
    ShadowStats shadow_stats;
    // Effect renderers and the HUD readouts (app/render/effect_renderers.cpp), and what the frame
    // hands the markers and the site map: this frame's order and rally lines and the build-site
    // grid (empty until the frame fills them).
    Box<HudDigits> hud_digits;
    Box<markers::MarkerRenderer> marker_renderer;
    Box<lasers::LaserRenderer> laser_renderer;
    Box<bars::BarRenderer> bar_renderer;
    Box<bubbles::BubbleRenderer> bubble_renderer;
    Box<sitemap::SiteMapRenderer> site_map_renderer;
    std::vector<markers::MarkerOrder> order_lines;
    std::vector<markers::MarkerOrder> rally_lines;
    // The player's factories' routes to their rally points and the pairs they were built for
    // (app/frame/rally_routes.cpp); `rally_lines` is this frame's copy.
    std::vector<markers::MarkerOrder> rally_routes;
    std::vector<double> rally_pairs;
    sitemap::SiteGrid site_grid;
    gpu::Blit blit;
    // The view of the surface's frame texture, made once per surface texture.
    gpu::Texture surface_texture{};
    gpu::TextureView surface_view{};
};

}  // namespace vesk
