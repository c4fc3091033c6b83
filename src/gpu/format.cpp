// Texture formats: WebGPU names, GL equivalents and classification.

#include <array>

#include "gpu/state.h"

namespace vesk::gpu {

namespace {

// One row of the format table, which answers all the queries at the end of the file. Rows with an
// empty `gl` still carry a name and flags, so compressed formats can be named and classified
// although they have no GL equivalent here.
struct FormatInfo {
    // Repeats the row's index as an enum value. Lookups do not read it; it lets table_follows_enum
    // prove the order.
    TextureFormat format;
    std::string_view name;
    // Internal format, transfer format, component type and bytes per texel. A further flag is set
    // for the two integer formats, R32Uint and Rgba8Uint. The byte count describes the transferred
    // texel: Depth24Plus is moved as 32-bit integers and so counts 4.
    GlFormat gl;
    // Also true for the combined depth and stencil format, so the copy rule for depth textures
    // covers it.
    bool depth;
    // Set for compressed sRGB formats as well, independent of whether `gl` is filled.
    bool srgb;
};

// BGRA formats are stored as RGBA; uploads and read-back swap through GL_BGRA.
constexpr FormatInfo FORMATS[] = {
    {TextureFormat::Undefined, "undefined", {}, false, false},
    {TextureFormat::R8Unorm, "r8unorm", {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1}, false, false},
    {TextureFormat::Rg8Unorm, "rg8unorm", {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2}, false, false},
    {TextureFormat::Rgba8Unorm, "rgba8unorm", {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4}, false, false},
    {TextureFormat::Rgba8UnormSrgb, "rgba8unorm-srgb", {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4}, false, true},
    {TextureFormat::Bgra8Unorm, "bgra8unorm", {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4}, false, false},
    {TextureFormat::Bgra8UnormSrgb, "bgra8unorm-srgb", {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4}, false, true},
    {TextureFormat::Rgb10a2Unorm, "rgb10a2unorm", {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4}, false, false},
    {TextureFormat::R16Float, "r16float", {GL_R16F, GL_RED, GL_HALF_FLOAT, 2}, false, false},
    {TextureFormat::Rg16Float, "rg16float", {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4}, false, false},
    {TextureFormat::Rgba16Float, "rgba16float", {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8}, false, false},
    {TextureFormat::R32Float, "r32float", {GL_R32F, GL_RED, GL_FLOAT, 4}, false, false},
    {TextureFormat::Rg32Float, "rg32float", {GL_RG32F, GL_RG, GL_FLOAT, 8}, false, false},
    {TextureFormat::Rgba32Float, "rgba32float", {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16}, false, false},
    {TextureFormat::R32Uint, "r32uint", {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, true}, false, false},
    {TextureFormat::Rgba8Uint, "rgba8uint", {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, true}, false, false},
    {TextureFormat::Depth16Unorm, "depth16unorm", {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2}, true, false},
    {TextureFormat::Depth24Plus, "depth24plus", {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4}, true, false},
    {TextureFormat::Depth24PlusStencil8, "depth24plus-stencil8", {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4}, true, false},
    {TextureFormat::Depth32Float, "depth32float", {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4}, true, false},
    {TextureFormat::Bc1RgbaUnorm, "bc1-rgba-unorm", {}, false, false},
    {TextureFormat::Bc1RgbaUnormSrgb, "bc1-rgba-unorm-srgb", {}, false, true},
    {TextureFormat::Bc2RgbaUnorm, "bc2-rgba-unorm", {}, false, false},
    {TextureFormat::Bc2RgbaUnormSrgb, "bc2-rgba-unorm-srgb", {}, false, true},
    {TextureFormat::Bc3RgbaUnorm, "bc3-rgba-unorm", {}, false, false},
    {TextureFormat::Bc3RgbaUnormSrgb, "bc3-rgba-unorm-srgb", {}, false, true},
    {TextureFormat::Bc4RUnorm, "bc4-r-unorm", {}, false, false},
    {TextureFormat::Bc5RgUnorm, "bc5-rg-unorm", {}, false, false},
    {TextureFormat::Bc6hRgbUfloat, "bc6h-rgb-ufloat", {}, false, false},
    {TextureFormat::Bc7RgbaUnorm, "bc7-rgba-unorm", {}, false, false},
    {TextureFormat::Bc7RgbaUnormSrgb, "bc7-rgba-unorm-srgb", {}, false, true},
    {TextureFormat::Etc2Rgb8Unorm, "etc2-rgb8unorm", {}, false, false},
    {TextureFormat::Etc2Rgb8UnormSrgb, "etc2-rgb8unorm-srgb", {}, false, true},
    {TextureFormat::Etc2Rgb8A1Unorm, "etc2-rgb8a1unorm", {}, false, false},
    {TextureFormat::Etc2Rgb8A1UnormSrgb, "etc2-rgb8a1unorm-srgb", {}, false, true},
    {TextureFormat::Etc2Rgba8Unorm, "etc2-rgba8unorm", {}, false, false},
    {TextureFormat::Etc2Rgba8UnormSrgb, "etc2-rgba8unorm-srgb", {}, false, true},
    {TextureFormat::EacR11Unorm, "eac-r11unorm", {}, false, false},
    {TextureFormat::EacRg11Unorm, "eac-rg11unorm", {}, false, false},
    {TextureFormat::Astc4x4Unorm, "astc-4x4-unorm", {}, false, false},
    {TextureFormat::Astc4x4UnormSrgb, "astc-4x4-unorm-srgb", {}, false, true},
    {TextureFormat::Astc5x4Unorm, "astc-5x4-unorm", {}, false, false},
    {TextureFormat::Astc5x4UnormSrgb, "astc-5x4-unorm-srgb", {}, false, true},
    {TextureFormat::Astc5x5Unorm, "astc-5x5-unorm", {}, false, false},
    {TextureFormat::Astc5x5UnormSrgb, "astc-5x5-unorm-srgb", {}, false, true},
    {TextureFormat::Astc6x5Unorm, "astc-6x5-unorm", {}, false, false},
    {TextureFormat::Astc6x5UnormSrgb, "astc-6x5-unorm-srgb", {}, false, true},
    {TextureFormat::Astc6x6Unorm, "astc-6x6-unorm", {}, false, false},
    {TextureFormat::Astc6x6UnormSrgb, "astc-6x6-unorm-srgb", {}, false, true},
    {TextureFormat::Astc8x5Unorm, "astc-8x5-unorm", {}, false, false},
    {TextureFormat::Astc8x5UnormSrgb, "astc-8x5-unorm-srgb", {}, false, true},
    {TextureFormat::Astc8x6Unorm, "astc-8x6-unorm", {}, false, false},
    {TextureFormat::Astc8x6UnormSrgb, "astc-8x6-unorm-srgb", {}, false, true},
    {TextureFormat::Astc8x8Unorm, "astc-8x8-unorm", {}, false, false},
    {TextureFormat::Astc8x8UnormSrgb, "astc-8x8-unorm-srgb", {}, false, true},
    {TextureFormat::Astc10x5Unorm, "astc-10x5-unorm", {}, false, false},
    {TextureFormat::Astc10x5UnormSrgb, "astc-10x5-unorm-srgb", {}, false, true},
    {TextureFormat::Astc10x6Unorm, "astc-10x6-unorm", {}, false, false},
    {TextureFormat::Astc10x6UnormSrgb, "astc-10x6-unorm-srgb", {}, false, true},
    {TextureFormat::Astc10x8Unorm, "astc-10x8-unorm", {}, false, false},
    {TextureFormat::Astc10x8UnormSrgb, "astc-10x8-unorm-srgb", {}, false, true},
    {TextureFormat::Astc10x10Unorm, "astc-10x10-unorm", {}, false, false},
    {TextureFormat::Astc10x10UnormSrgb, "astc-10x10-unorm-srgb", {}, false, true},
    {TextureFormat::Astc12x10Unorm, "astc-12x10-unorm", {}, false, false},
    {TextureFormat::Astc12x10UnormSrgb, "astc-12x10-unorm-srgb", {}, false, true},
    {TextureFormat::Astc12x12Unorm, "astc-12x12-unorm", {}, false, false},
    {TextureFormat::Astc12x12UnormSrgb, "astc-12x12-unorm-srgb", {}, false, true},
};

// Lookups index the table by enum value, so row i has to describe value i. Swapping the rows of
// R8Unorm and Rg8Unorm, for example, would make each report the other's name and size; this check
// finds that.
constexpr bool table_follows_enum() {
    for (size_t i = 0; i < std::size(FORMATS); ++i)
        if (size_t(FORMATS[i].format) != i) return false;
    // Ties the length to the last enumerator, so a row missing at the end is noticed too. If a
    // format is added after Astc12x12UnormSrgb, this line must name the new last one, or the
    // missing row goes unseen.
    return std::size(FORMATS) == size_t(TextureFormat::Astc12x12UnormSrgb) + 1;
}
// Evaluated while compiling: a table out of step with the enum stops the build and costs nothing
// at run time.
static_assert(table_follows_enum());

// A value past the end of the table gets the row of Undefined, so the lookup never reads outside
// the array and callers need no range check.
const FormatInfo& info(TextureFormat f) {
    size_t i = size_t(f);
    return i < std::size(FORMATS) ? FORMATS[i] : FORMATS[0];
}

}  // namespace

// The view points at a string literal and stays valid for the whole run. A value outside the table
// is named "undefined".
std::string_view format_name(TextureFormat f) { return info(f).name; }
bool is_depth_format(TextureFormat f) { return info(f).depth; }
bool is_srgb_format(TextureFormat f) { return info(f).srgb; }
// Zero for Undefined and for the block-compressed formats, which have no size per single texel.
// Callers must rule that out before dividing by it.
uint32_t bytes_per_texel(TextureFormat f) { return info(f).gl.bytes; }

// The way to ask whether a format can be used with GL here: Rgba16Float gives its GL values with 8
// bytes per texel, while Bc1RgbaUnorm gives nothing.
std::optional<GlFormat> gl_format(TextureFormat f) {
    const auto& i = info(f);
    // Rows written with empty braces have an internal format of 0, and none of the GL formats in
    // the table has that value, so it serves as the mark for "no equivalent".
    if (i.gl.internal == 0) return std::nullopt;
    return i.gl;
}

}  // namespace vesk::gpu
