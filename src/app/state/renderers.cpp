/*
 * Defines the constructors, move operations and destructors of the renderer holders at a place
 * where the boxed renderer types are complete. Many of those types are only forward-declared in
 * the header.
 */
#include "app/state/renderers.h"

#include "app/state/object_renderers.h"
#include "bars/bar_renderer.h"
#include "bubbles/bubble_renderer.h"
#include "deposits_render/deposit_renderer.h"
#include "dust/dust_renderer.h"
#include "globe/globe_renderer.h"
#include "hud/hud_digits.h"
#include "lasers/laser_renderer.h"
#include "lights/night_lamps.h"
#include "markers/marker_renderer.h"
#include "obstacles/obstacle_renderer.h"
#include "scatter/render/rock_renderer.h"
#include "shadow_blobs/blob_shadows.h"
#include "shadow_map/shadow_map.h"
#include "sitemap/sitemap_renderer.h"
#include "sky/selection_overlay.h"
#include "sky/sky.h"
#include "structures/walkable.h"
#include "texture/render/equirect.h"
#include "tracks/track_renderer.h"

namespace vesk {

// Destroying a boxed renderer needs its full type, so these members are defaulted here, after the
// includes. A renderer newly boxed in the holder needs its header added above as well.
Renderers::Renderers() = default;
Renderers::Renderers(Renderers&&) noexcept = default;
Renderers& Renderers::operator=(Renderers&&) noexcept = default;
Renderers::~Renderers() = default;

namespace app {

GroundRenderers::GroundRenderers() = default;
GroundRenderers::GroundRenderers(GroundRenderers&&) noexcept = default;
GroundRenderers& GroundRenderers::operator=(GroundRenderers&&) noexcept = default;
GroundRenderers::~GroundRenderers() = default;

}  // namespace app

}  // namespace vesk
