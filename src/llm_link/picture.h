#pragma once
// The picture an image-taking model is sent: the frame's capture of the view read back from
// its file, fitted into 800 × 800 pixels keeping its aspect, as PNG in standard Base64.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "texture/image_codec.h"

namespace vesk::llm_link {

// Where the frame's capture for the models is written.
inline constexpr const char* LLM_VIEW_PATH = "works/bench/llm_view.png";
inline constexpr uint32_t PICTURE_MAX_SIDE = 800;
// A capture file larger than this is not read.
inline constexpr size_t PICTURE_FILE_CAP = 64u << 20;

// Standard Base64 (RFC 4648 alphabet) with "=" padding.
std::string base64(std::span<const uint8_t> bytes);

// The size scaled by min(max_side / width, max_side / height), up or down, each side rounded
// and at least 1.
std::pair<uint32_t, uint32_t> fitted_size(uint32_t width, uint32_t height, uint32_t max_side = PICTURE_MAX_SIDE);

// Bilinear resampling to width × height (each at least 1).
texture::Rgba8Image resampled(const texture::Rgba8Image& image, uint32_t width, uint32_t height);

// A PNG's picture for the model; none when it does not decode or encode.
std::optional<std::string> picture_from_png(std::span<const uint8_t> png);
// The same from a file; none when the file cannot be read.
std::optional<std::string> picture_from_file(const std::filesystem::path& path);

}  // namespace vesk::llm_link
