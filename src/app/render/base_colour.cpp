/*
 * Looks the colour map up as an optional asset and loads it into a GPU texture, keeping a missing
 * file, an empty success, apart from a lookup or load error.
 */
#include "app/render/base_colour.h"

#include "texture/find_asset.h"

namespace vesk::app {

Result<std::optional<texture::EquirectTexture>> load_base_colour(const gpu::Device& device, const gpu::Queue& queue) {
    auto bytes = texture::find_optional_asset(BASE_COLOUR_ASSET);
    if (!bytes) return std::unexpected(bytes.error().context("vesk texture"));
    if (!*bytes) return std::nullopt;
    auto tex = texture::load_equirect(device, queue, **bytes, BASE_COLOUR_LABEL);
    if (!tex) return std::unexpected(tex.error().context("vesk texture"));
    return std::optional(std::move(*tex));
}

}  // namespace vesk::app
