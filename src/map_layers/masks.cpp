#include "map_layers/masks.h"

#include "map_layers/mask_source.h"
#include "map_layers/sampling.h"

namespace vesk::map_layers {

MaskSourceRef make_mask_source(std::shared_ptr<const VeskPack> pack, uint64_t budget_bytes) {
    if (!pack) return nullptr;
    return std::make_shared<const MaskSource>(std::move(pack), budget_bytes);
}

Result<MaskSample> sample_masks(const MaskSource* source, const DVec3& dir, uint8_t level) {
    if (!source || !source->pack) return fail("нет источника масок");
    return sample_masks(*source->pack, source->cache, dir, level);
}

}  // namespace vesk::map_layers
