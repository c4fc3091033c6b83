#pragma once
// The ground's effect renderers as the application holds them: rocks, engine dust, footprints,
// blob shadows, deposit patches and obstacle cylinders (app/render/ground_renderers.h builds,
// updates and draws them).

#include "core/box.h"

// Boxed: a file that uses one includes its header.
namespace vesk::scatter {
struct RockRenderer;
}
namespace vesk::dust {
struct DustRenderer;
}
namespace vesk::tracks {
struct TrackRenderer;
}
namespace vesk::shadow_blobs {
struct BlobShadows;
}
namespace vesk::deposits_render {
struct DepositRenderer;
}
namespace vesk::obstacles {
struct ObstacleRenderer;
}

namespace vesk::app {

// Out of line (app/state/renderers.cpp), where the renderers are known.
struct GroundRenderers {
    GroundRenderers();
    GroundRenderers(GroundRenderers&&) noexcept;
    GroundRenderers& operator=(GroundRenderers&&) noexcept;
    ~GroundRenderers();

    Box<scatter::RockRenderer> rocks;
    Box<dust::DustRenderer> dust;
    Box<tracks::TrackRenderer> tracks;
    Box<shadow_blobs::BlobShadows> blobs;
    Box<deposits_render::DepositRenderer> deposits;
    Box<obstacles::ObstacleRenderer> obstacles;
};

}  // namespace vesk::app
