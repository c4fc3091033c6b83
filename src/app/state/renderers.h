#pragma once
// Every renderer the frame draws with and the per-frame inputs their updates read. One part of `AppState`.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "app/state/building_anim.h"
#include "app/state/ground_renderer_set.h"
#include "app/state/object_renderers.h"
#include "app/state/unit_interpolation.h"
#include "bars/bar_renderer.h"
#include "bubbles/bubble_renderer.h"
#include "globe/globe_renderer.h"
#include "gpu/blit.h"
#include "gpu/context.h"
#include "hud/hud_digits.h"
#include "lasers/laser_renderer.h"
#include "lights/night_lamps.h"
#include "markers/marker_renderer.h"
#include "shadow_map/shadow_map.h"
#include "sitemap/sitemap_renderer.h"
#include "sky/selection_overlay.h"
#include "sky/sky.h"
#include "texture/render/equirect.h"

namespace vesk {

// The shadow step's counts of one frame (the shadow stress check reads them).
struct ShadowStats {
    uint64_t units_in_range = 0;
    uint64_t units_shadowed = 0;
    uint64_t buildings_in_range = 0;
    uint64_t buildings_shadowed = 0;
};

struct Renderers {
    // Per-frame state the renderer updates read (app/frame/renderer_updates.cpp).
    app::UnitInterpolation interpolation;
    std::vector<app::BuildingAnim> frame_building_anims;  // beside frame_buildings, same index
    std::array<uint32_t, 2> tessarin_seen{};
    glm::vec3 sun{0.0f, 1.0f, 0.0f};
    double sky_time = 0.0;

    // Renderers. The world's own (app/render/world_renderers.cpp) exist once `create` built them.
    std::optional<shadow_map::ShadowMap> shadows;
    std::optional<lights::NightLamps> lamps;
    std::optional<globe::GlobeRenderer> globe;
    std::optional<texture::EquirectTexture> base_colour;  // "vesk_color.jpg", the globe's colour map
    std::optional<sky::SkyRenderer> sky;
    std::optional<sky::SelectionOverlay> overlay;
    // The unit, hopper and structure renderers (app/render/object_frame.cpp) and this frame's ramp
    // decks near the focus, on which the units stand.
    std::optional<app::ObjectRenderers> objects;
    std::vector<structures::WalkableSurface> frame_surfaces;
    float unit_scale = 1.0f;  // the walking unit's model scale, for its shadow casters
    // Ground renderers (app/render/ground_renderers.cpp); the obstacle cylinders come with each world.
    app::GroundRenderers ground_effects;
    ShadowStats shadow_stats;
    // Effect renderers and the HUD readouts (app/render/effect_renderers.cpp), and what the frame
    // hands the markers and the site map: this frame's order and rally lines and the build-site
    // grid (empty until the frame fills them).
    std::optional<HudDigits> hud_digits;
    std::optional<markers::MarkerRenderer> marker_renderer;
    std::optional<lasers::LaserRenderer> laser_renderer;
    std::optional<bars::BarRenderer> bar_renderer;
    std::optional<bubbles::BubbleRenderer> bubble_renderer;
    std::optional<sitemap::SiteMapRenderer> site_map_renderer;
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
