/*
 * Hands out the GLSL text the blob pipeline is built from.
 */
#pragma once

#include <string_view>

namespace vesk::shadow_blobs {

std::string_view blob_shader();

}  // namespace vesk::shadow_blobs
