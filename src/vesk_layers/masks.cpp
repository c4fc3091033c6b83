/*
 * Answers every mask query with an error; a null source gets its own message.
 */
#include "vesk_layers/masks.h"

namespace vesk::vesk_layers {

struct MaskSource {};

Result<MaskSample> sample_masks(const MaskSource* source, const DVec3&, uint8_t) {
    if (!source) return fail("нет источника масок");
    return fail("слой масок не подключён");
}

}  // namespace vesk::vesk_layers
