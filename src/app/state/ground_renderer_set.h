#pragma once
// The ground's effect renderers as the application holds them: rocks, engine dust, footprints,
// blob shadows, deposit patches and obstacle cylinders (app/render/ground_renderers.h builds,
// updates and draws them).

#include <optional>

#include "deposits_render/deposit_renderer.h"
#include "dust/dust_renderer.h"
#include "obstacles/obstacle_renderer.h"
#include "scatter/render/rock_renderer.h"
#include "shadow_blobs/blob_shadows.h"
#include "tracks/track_renderer.h"

namespace vesk::app {

struct GroundRenderers {
    std::optional<scatter::RockRenderer> rocks;
    std::optional<dust::DustRenderer> dust;
    std::optional<tracks::TrackRenderer> tracks;
    std::optional<shadow_blobs::BlobShadows> blobs;
    std::optional<deposits_render::DepositRenderer> deposits;
    std::optional<obstacles::ObstacleRenderer> obstacles;
};

}  // namespace vesk::app
