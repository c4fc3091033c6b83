// Textures (2-D, 2-D array, 3-D, multisampled), views and level-by-level writes.

#include <algorithm>
#include <bit>

#include "gpu/state.h"

namespace vesk::gpu {

namespace {

// Length of a full mip chain down to 1 texel: 1024 has bit width 11, so 11 levels; 1 gives 1. Zero
// is raised to 1, so the result is at least 1.
uint32_t max_mips(uint32_t largest) { return uint32_t(std::bit_width(std::max(largest, 1u))); }

// Halves per level, rounding down but never below 1: size 5 gives 5, 2, 1, 1. The level must be
// below 32 for the shift to be defined; write_texture() checks it against the texture's level
// count first.
uint32_t mip_size(uint32_t size, uint32_t level) { return std::max(1u, size >> level); }

// The multisampled flag matters only for plain 2-D views, since create_texture() allows no
// multisampled arrays or volumes.
GLenum view_target(TextureViewDimension d, bool multisampled) {
    switch (d) {
        case TextureViewDimension::D2Array: return GL_TEXTURE_2D_ARRAY;
        case TextureViewDimension::Cube: return GL_TEXTURE_CUBE_MAP;
        case TextureViewDimension::D3: return GL_TEXTURE_3D;
        case TextureViewDimension::D2:
        case TextureViewDimension::Undefined: break;
    }
    return multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
}

// Used when a view names no dimension. It never yields Cube: a six-layer texture is an array by
// default, and a cube view has to be asked for.
TextureViewDimension natural_dimension(const TextureObj& t) {
    if (t.target == GL_TEXTURE_3D) return TextureViewDimension::D3;
    if (t.target == GL_TEXTURE_2D_ARRAY) return TextureViewDimension::D2Array;
    return TextureViewDimension::D2;
}

}  // namespace

Result<Texture> Device::create_texture(const TextureDesc& in) const {
    DeviceState& s = use(state_);
    auto what = [&] { return fmt::format("texture {}", quoted(in.label)); };
    // The copy gets its zero fields replaced by 1 and is what the texture table stores, so
    // create_view() and write_texture() can rely on non-zero levels, samples and layers.
    TextureDesc d = in;
    if (d.size.depth_or_array_layers == 0) d.size.depth_or_array_layers = 1;
    if (d.mip_level_count == 0) d.mip_level_count = 1;
    if (d.sample_count == 0) d.sample_count = 1;
    auto gl = gl_format(d.format);
    if (!gl) return failf("{}: format {} is not supported here", what(), format_name(d.format));
    if (d.usage == TextureUsage::None) return failf("{}: usage is empty", what());
    if (d.size.width == 0 || d.size.height == 0)
        return failf("{}: size {}×{} has a zero side", what(), d.size.width, d.size.height);
    const bool is3d = d.dimension == TextureDimension::D3;
    const uint32_t side_limit = is3d ? s.limits.max_texture_dimension_3d : s.limits.max_texture_dimension_2d;
    if (d.size.width > side_limit || d.size.height > side_limit ||
        (is3d && d.size.depth_or_array_layers > side_limit))
        return failf("{}: size {}×{}×{} exceeds the limit {}", what(), d.size.width, d.size.height,
                     d.size.depth_or_array_layers, side_limit);
    if (!is3d && d.size.depth_or_array_layers > s.limits.max_texture_array_layers)
        return failf("{}: {} layers exceed the limit {}", what(), d.size.depth_or_array_layers,
                     s.limits.max_texture_array_layers);
    // Depth counts towards the mip chain of a 3-D texture but array layers do not: 64×64×256
    // allows 9 levels as a volume and 7 as an array.
    uint32_t largest = std::max(d.size.width, d.size.height);
    if (is3d) largest = std::max(largest, d.size.depth_or_array_layers);
    if (d.mip_level_count > max_mips(largest))
        return failf("{}: {} mip levels, at most {} fit", what(), d.mip_level_count, max_mips(largest));
    if (d.sample_count != 1 && d.sample_count != 4)
        return failf("{}: sample count {} (1 or 4)", what(), d.sample_count);
    if (d.sample_count > 1 && (is3d || d.mip_level_count > 1 || d.size.depth_or_array_layers > 1))
        return failf("{}: a multisampled texture is 2-D with one level and one layer", what());

    // The target follows from the description, and the order matters: 3-D first, then
    // multisampled, then layered. A single layer becomes a plain 2-D texture, so an array view of
    // it needs a GL view of its own.
    GLenum target = is3d                                ? GL_TEXTURE_3D
                    : d.sample_count > 1                ? GL_TEXTURE_2D_MULTISAMPLE
                    : d.size.depth_or_array_layers > 1 ? GL_TEXTURE_2D_ARRAY
                                                        : GL_TEXTURE_2D;
    GLuint name = 0;
    glCreateTextures(target, 1, &name);
    // The glTextureStorage calls make immutable storage, which glTextureView requires of its
    // source in create_view(). The default branch serves both arrays and volumes; its last
    // argument is the layer count or the depth.
    switch (target) {
        case GL_TEXTURE_2D:
            glTextureStorage2D(name, GLsizei(d.mip_level_count), gl->internal, GLsizei(d.size.width),
                               GLsizei(d.size.height));
            break;
        case GL_TEXTURE_2D_MULTISAMPLE:
            glTextureStorage2DMultisample(name, GLsizei(d.sample_count), gl->internal,
                                          GLsizei(d.size.width), GLsizei(d.size.height), GL_TRUE);
            break;
        default:
            glTextureStorage3D(name, GLsizei(d.mip_level_count), gl->internal, GLsizei(d.size.width),
                               GLsizei(d.size.height), GLsizei(d.size.depth_or_array_layers));
            break;
    }
    set_label(s, GL_TEXTURE, name, d.label);
    // GL reports failures such as lack of memory only through its error state. The name is not in
    // the table yet, so it has to be deleted here.
    if (auto ok = check_gl(s, what); !ok) {
        glDeleteTextures(1, &name);
        return std::unexpected(ok.error());
    }
    return Texture{s.textures.add(TextureObj{d.label, name, target, d})};
}

// Yields either a view that borrows the texture's GL name or one that owns a name made by
// glTextureView; owns_name records which, so that a borrowed name is not deleted with the view.
Result<TextureView> Device::create_view(Texture texture, const TextureViewDesc& desc) const {
    DeviceState& s = use(state_);
    auto* t = s.textures.get(texture.id);
    if (!t) return failf("texture view {}: {}", quoted(desc.label), s.textures.not_live(texture.id));
    std::string label = desc.label.empty() ? t->desc.label : desc.label;
    auto what = [&] { return fmt::format("view {} of texture {}", quoted(desc.label), quoted(t->desc.label)); };
    const TextureDesc& td = t->desc;
    TextureFormat format = desc.format == TextureFormat::Undefined ? td.format : desc.format;
    // Reinterpreting the texels in another format, such as Rgba8Unorm as Rgba8UnormSrgb, has to be
    // announced in view_formats when the texture is created.
    if (format != td.format &&
        std::find(td.view_formats.begin(), td.view_formats.end(), format) == td.view_formats.end())
        return failf("{}: format {} is not among the texture's view formats", what(), format_name(format));
    TextureViewDimension dim =
        desc.dimension == TextureViewDimension::Undefined ? natural_dimension(*t) : desc.dimension;
    const bool is3d = td.dimension == TextureDimension::D3;
    if ((dim == TextureViewDimension::D3) != is3d)
        return failf("{}: view dimension does not fit the texture's dimension", what());
    // A 3-D texture counts as one layer whatever its depth, so a view covers the full depth and
    // cannot select slices.
    uint32_t layers = is3d ? 1 : td.size.depth_or_array_layers;
    uint32_t base_mip = desc.base_mip_level;
    // A count of 0 takes the rest. The min() keeps the unsigned subtraction from wrapping: base
    // level 5 of 3 gives 3 - 3 = 0, which the check below rejects as an empty range. Layers work
    // the same way.
    uint32_t mips = desc.mip_level_count ? desc.mip_level_count : td.mip_level_count - std::min(base_mip, td.mip_level_count);
    uint32_t base_layer = desc.base_array_layer;
    uint32_t layer_count = desc.array_layer_count ? desc.array_layer_count : layers - std::min(base_layer, layers);
    if (mips == 0 || base_mip + mips > td.mip_level_count)
        return failf("{}: mip levels {}..{} outside the texture's {}", what(), base_mip, base_mip + mips,
                     td.mip_level_count);
    if (layer_count == 0 || base_layer + layer_count > layers)
        return failf("{}: layers {}..{} outside the texture's {}", what(), base_layer,
                     base_layer + layer_count, layers);
    if (dim == TextureViewDimension::D2 && layer_count != 1)
        return failf("{}: a 2-D view covers one layer, not {}", what(), layer_count);
    if (dim == TextureViewDimension::Cube && layer_count != 6)
        return failf("{}: a cube view covers six layers, not {}", what(), layer_count);

    // Starts out borrowing the texture's own GL name; the target is filled in on the next line.
    ViewObj v{label, texture, t->name, false, 0, format, dim, base_mip, mips, base_layer, layer_count};
    v.target = view_target(dim, td.sample_count > 1);
    // A view of everything in the same format and target needs no GL object of its own. Any
    // difference, such as level 1 only or an sRGB format, takes the branch below.
    const bool whole = base_mip == 0 && mips == td.mip_level_count && base_layer == 0 && layer_count == layers;
    if (!(whole && format == td.format && v.target == t->target)) {
        GLuint name = 0;
        // glTextureView needs a name that has never been given a target, so glGenTextures is used
        // here and not glCreateTextures, which would fix the target at once.
        glGenTextures(1, &name);
        glTextureView(name, v.target, t->name, gl_format(format)->internal, base_mip, mips, base_layer,
                      layer_count);
        set_label(s, GL_TEXTURE, name, label);
        if (auto ok = check_gl(s, what); !ok) {
            glDeleteTextures(1, &name);
            return std::unexpected(ok.error());
        }
        v.name = name;
        v.owns_name = true;
    }
    return TextureView{s.views.add(std::move(v))};
}

// Checks the region against the mip level, then the layout against the data, and only then
// uploads, so a rejected write leaves the texture untouched.
Result<void> Queue::write_texture(const ImageCopyTexture& dst, std::span<const std::byte> data,
                                  const ImageDataLayout& layout, Extent3d size) const {
    DeviceState& s = use(state_);
    auto* t = s.textures.get(dst.texture.id);
    if (!t) return failf("Queue::write_texture: {}", s.textures.not_live(dst.texture.id));
    auto what = [&] { return fmt::format("Queue::write_texture to texture {}", quoted(t->desc.label)); };
    const TextureDesc& td = t->desc;
    if (!has(td.usage, TextureUsage::CopyDst)) return failf("{}: the texture lacks CopyDst usage", what());
    if (td.sample_count > 1) return failf("{}: a multisampled texture cannot be written", what());
    if (dst.mip_level >= td.mip_level_count)
        return failf("{}: mip level {} of {}", what(), dst.mip_level, td.mip_level_count);
    if (size.depth_or_array_layers == 0) size.depth_or_array_layers = 1;
    const bool is3d = td.dimension == TextureDimension::D3;
    uint32_t mw = mip_size(td.size.width, dst.mip_level), mh = mip_size(td.size.height, dst.mip_level);
    // Depth halves with each level, but an array has the same number of layers at every level.
    uint32_t md = is3d ? mip_size(td.size.depth_or_array_layers, dst.mip_level) : td.size.depth_or_array_layers;
    // The sums are done in 64 bits, so an origin close to the 32-bit maximum cannot wrap round and
    // pass.
    if (uint64_t(dst.origin.x) + size.width > mw || uint64_t(dst.origin.y) + size.height > mh ||
        uint64_t(dst.origin.z) + size.depth_or_array_layers > md)
        return failf("{}: region {}×{}×{} at ({}, {}, {}) outside level {} ({}×{}×{})", what(), size.width,
                     size.height, size.depth_or_array_layers, dst.origin.x, dst.origin.y, dst.origin.z,
                     dst.mip_level, mw, mh, md);
    // An empty region succeeds without looking at the layout or data. It also guarantees a height
    // of at least 1 for the subtraction in the size calculation below.
    if (size.width == 0 || size.height == 0) return {};
    const GlFormat gl = *gl_format(td.format);
    uint64_t row_bytes = uint64_t(size.width) * gl.bytes;
    uint64_t bpr = layout.bytes_per_row ? layout.bytes_per_row : row_bytes;
    uint64_t rows = layout.rows_per_image ? layout.rows_per_image : size.height;
    // The row pitch is passed on in texels, so it must be a whole number of them: with 4-byte
    // texels 300 bytes are 75 texels, while 302 bytes are refused.
    if (bpr < row_bytes || bpr % gl.bytes != 0)
        return failf("{}: {} bytes per row do not hold {} texels", what(), bpr, size.width);
    if (rows < size.height) return failf("{}: {} rows per image, {} needed", what(), rows, size.height);
    // The last row needs only its texels, not the full pitch, and the last image only its used
    // rows. For 10×4 texels of 4 bytes, 2 layers, 64 bytes per row, 8 rows per image and offset 0:
    // 64 * (8 + 3) + 40 = 744 bytes.
    uint64_t need = layout.offset + bpr * (rows * (size.depth_or_array_layers - 1) + size.height - 1) + row_bytes;
    if (need > data.size())
        return failf("{}: {} bytes of data, the region needs {}", what(), data.size(), need);

    // With an unpack buffer bound, GL would read the source pointer as an offset into that buffer
    // instead of as client memory.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    PixelStore store(false, uint32_t(bpr / gl.bytes), uint32_t(rows));
    const std::byte* src = data.data() + layout.offset;
    // Multisampled textures were refused above, so the other branch sees only arrays and volumes,
    // where origin.z is the first layer or slice.
    if (t->target == GL_TEXTURE_2D)
        glTextureSubImage2D(t->name, GLint(dst.mip_level), GLint(dst.origin.x), GLint(dst.origin.y),
                            GLsizei(size.width), GLsizei(size.height), gl.format, gl.type, src);
    else
        glTextureSubImage3D(t->name, GLint(dst.mip_level), GLint(dst.origin.x), GLint(dst.origin.y),
                            GLint(dst.origin.z), GLsizei(size.width), GLsizei(size.height),
                            GLsizei(size.depth_or_array_layers), gl.format, gl.type, src);
    return check_gl(s, what);
}

}  // namespace vesk::gpu
