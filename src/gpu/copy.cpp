// Copies recorded on a command encoder: texture to buffer (read-back), buffer to buffer and
// texture to texture.

#include <algorithm>

#include "gpu/recording.h"

namespace vesk::gpu {

// Every check runs before the first GL call, so a refused copy leaves the buffer and the GL
// bindings as they were. `name` is the command's name, put at the front of each error text.
Result<void> run_copy(DeviceState& s, const CmdCopyTextureToBuffer& c, const char* name) {
    auto* t = s.textures.get(c.src.texture.id);
    if (!t) return failf("{}: source {}", name, s.textures.not_live(c.src.texture.id));
    auto* b = s.buffers.get(c.dst.buffer.id);
    if (!b) return failf("{}: destination {}", name, s.buffers.not_live(c.dst.buffer.id));
    // Formats the labels only when an error needs them. It dereferences `t` and `b`, so it has to
    // stay below both lookups.
    auto what = [&] {
        return fmt::format("{} from texture {} to buffer {}", name, quoted(t->desc.label), quoted(b->label));
    };
    const TextureDesc& td = t->desc;
    if (!has(td.usage, TextureUsage::CopySrc)) return failf("{}: the texture lacks CopySrc usage", what());
    if (!has(b->usage, BufferUsage::CopyDst)) return failf("{}: the buffer lacks CopyDst usage", what());
    // glGetTextureSubImage cannot read multisampled textures; they have to be resolved first.
    if (td.sample_count > 1) return failf("{}: a multisampled texture cannot be copied", what());
    if (c.src.mip_level >= td.mip_level_count) return failf("{}: mip level {} does not exist", what(), c.src.mip_level);
    // A layer count of zero is taken as one, while a zero width or height makes the copy empty
    // further down.
    Extent3d size = c.size;
    if (size.depth_or_array_layers == 0) size.depth_or_array_layers = 1;
    const bool is3d = td.dimension == TextureDimension::D3;
    // Each level halves the size, rounding down but never below 1: a width of 5 is 2 at level 1
    // and 1 from level 2 on. Depth shrinks only for 3-D textures; array layers keep their count at
    // each level.
    uint32_t mw = std::max(1u, td.size.width >> c.src.mip_level);
    uint32_t mh = std::max(1u, td.size.height >> c.src.mip_level);
    uint32_t md = is3d ? std::max(1u, td.size.depth_or_array_layers >> c.src.mip_level) : td.size.depth_or_array_layers;
    // The sums are done in 64 bits, because an origin near the 32-bit limit plus a size would
    // otherwise wrap round and seem to fit.
    if (uint64_t(c.src.origin.x) + size.width > mw || uint64_t(c.src.origin.y) + size.height > mh ||
        uint64_t(c.src.origin.z) + size.depth_or_array_layers > md)
        return failf("{}: region leaves level {} ({}×{}×{})", what(), c.src.mip_level, mw, mh, md);
    const GlFormat gl = *gl_format(td.format);
    uint64_t row_bytes = uint64_t(size.width) * gl.bytes;
    // Zero in the layout means tightly packed: the stride becomes the region's own row size and
    // the image height its own row count.
    uint64_t bpr = c.dst.layout.bytes_per_row ? c.dst.layout.bytes_per_row : row_bytes;
    uint64_t rows = c.dst.layout.rows_per_image ? c.dst.layout.rows_per_image : size.height;
    bool several_rows = size.height > 1 || size.depth_or_array_layers > 1;
    // The 256-byte rule matters only when there is a second row to step to. A 100-texel row of a
    // 4-byte format takes 400 bytes: fine for a single row, but several rows need a stride of 512.
    if (several_rows && bpr % 256 != 0)
        return failf("{}: bytes per row {} is not a multiple of 256", what(), bpr);
    // The stride must also be a whole number of texels, since it is handed to the pixel store as
    // texels and not bytes.
    if (bpr < row_bytes || bpr % gl.bytes != 0 || rows < size.height)
        return failf("{}: layout of {} bytes per row and {} rows does not hold the region", what(), bpr, rows);
    // An empty copy succeeds only after the checks above, so bad handles and layouts are still
    // reported. Returning here also keeps `size.height - 1` below from wrapping for a single layer
    // of height zero.
    if (size.width == 0 || size.height == 0) return {};
    // The last row needs only its own texels, not a full stride. For 100×50 texels of 4 bytes, one
    // layer, stride 512 and offset 0 that is 512 * 49 + 400 = 25488 bytes, not 25600.
    uint64_t need = c.dst.layout.offset + bpr * (rows * (size.depth_or_array_layers - 1) + size.height - 1) + row_bytes;
    if (need > b->size) return failf("{}: needs {} bytes, the buffer has {}", what(), need, b->size);
    if (b->mapped) return failf("{}: the buffer is mapped", what());

    // With a pack buffer bound, GL reads the pointer argument of the read-back as a byte offset
    // into that buffer, which is why the layout offset is cast to a pointer below.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, b->name);
    {
        // The stride goes in as texels: 512 bytes at 4 bytes each is 128. The braces end `store`
        // before the buffer is unbound.
        PixelStore store(true, uint32_t(bpr / gl.bytes), uint32_t(rows));
        // For array textures the z origin and the depth select layers, so one call covers both
        // arrays and 3-D slices.
        glGetTextureSubImage(t->name, GLint(c.src.mip_level), GLint(c.src.origin.x), GLint(c.src.origin.y),
                             GLint(c.src.origin.z), GLsizei(size.width), GLsizei(size.height),
                             GLsizei(size.depth_or_array_layers), gl.format, gl.type,
                             GLsizei(b->size - c.dst.layout.offset),
                             reinterpret_cast<void*>(uintptr_t(c.dst.layout.offset)));
    }
    // A pack buffer left bound would make later read-backs to plain memory treat their pointers as
    // offsets.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return check_gl(s, what);
}

// Same pattern as the texture copy: look up, validate, leave early when empty, then one GL call
// and the error check.
Result<void> run_copy(DeviceState& s, const CmdCopyBufferToBuffer& c, const char* name) {
    auto* src = s.buffers.get(c.src.id);
    if (!src) return failf("{}: source {}", name, s.buffers.not_live(c.src.id));
    auto* dst = s.buffers.get(c.dst.id);
    if (!dst) return failf("{}: destination {}", name, s.buffers.not_live(c.dst.id));
    auto what = [&] {
        return fmt::format("{} from buffer {} to buffer {}", name, quoted(src->label), quoted(dst->label));
    };
    if (!has(src->usage, BufferUsage::CopySrc) || !has(dst->usage, BufferUsage::CopyDst))
        return failf("{}: needs CopySrc on the source and CopyDst on the destination", what());
    if (c.size % 4 != 0 || c.src_offset % 4 != 0 || c.dst_offset % 4 != 0)
        return failf("{}: offsets and size must be multiples of 4", what());
    // Comparing against the room left avoids adding offset and size, which could wrap. The offset
    // is tested first so that the subtraction stays valid: with 256 bytes and offset 200, at most
    // 56 may be copied.
    if (c.src_offset > src->size || c.size > src->size - c.src_offset || c.dst_offset > dst->size ||
        c.size > dst->size - c.dst_offset)
        return failf("{}: {} bytes overrun a buffer", what(), c.size);
    // GL rejects overlapping ranges inside one buffer. The ranges are half-open, so copying bytes
    // 0..16 to 16..32 passes.
    if (src->name == dst->name && c.src_offset < c.dst_offset + c.size && c.dst_offset < c.src_offset + c.size)
        return failf("{}: source and destination ranges overlap", what());
    if (c.size == 0) return {};
    glCopyNamedBufferSubData(src->name, dst->name, GLintptr(c.src_offset), GLintptr(c.dst_offset), GLsizeiptr(c.size));
    return check_gl(s, what);
}

namespace {

// A level's size in texels; the third number counts layers of a 2-D array or slices of 3-D.
Extent3d copy_level_size(const TextureDesc& td, uint32_t level) {
    // Sixteen slices of a 3-D texture are 4 at level 2, while sixteen array layers stay 16.
    const bool is3d = td.dimension == TextureDimension::D3;
    return {std::max(1u, td.size.width >> level), std::max(1u, td.size.height >> level),
            is3d ? std::max(1u, td.size.depth_or_array_layers >> level) : std::max(1u, td.size.depth_or_array_layers)};
}

bool copy_region_fits(const Origin3d& o, const Extent3d& size, const Extent3d& level) {
    return uint64_t(o.x) + size.width <= level.width && uint64_t(o.y) + size.height <= level.height &&
           uint64_t(o.z) + size.depth_or_array_layers <= level.depth_or_array_layers;
}

// Looks at x and y only, so a single layer of an array still counts as whole when its plane is
// covered.
bool copy_is_whole(const Origin3d& o, const Extent3d& size, const Extent3d& level) {
    return o.x == 0 && o.y == 0 && size.width == level.width && size.height == level.height;
}

}  // namespace

// Source and destination may be the same texture as long as the levels differ, for instance to
// copy from one mip level into another.
Result<void> run_copy(DeviceState& s, const CmdCopyTextureToTexture& c, const char* name) {
    auto* src = s.textures.get(c.src.texture.id);
    if (!src) return failf("{}: source {}", name, s.textures.not_live(c.src.texture.id));
    auto* dst = s.textures.get(c.dst.texture.id);
    if (!dst) return failf("{}: destination {}", name, s.textures.not_live(c.dst.texture.id));
    auto what = [&] {
        return fmt::format("{} from texture {} to texture {}", name, quoted(src->desc.label), quoted(dst->desc.label));
    };
    const TextureDesc& sd = src->desc;
    const TextureDesc& dd = dst->desc;
    if (!has(sd.usage, TextureUsage::CopySrc) || !has(dd.usage, TextureUsage::CopyDst))
        return failf("{}: needs CopySrc on the source and CopyDst on the destination", what());
    // glCopyImageSubData moves raw texel data without conversion. GL would accept some pairs of
    // differing formats; here they must be equal.
    if (sd.format != dd.format) return failf("{}: the formats differ", what());
    if (sd.sample_count != dd.sample_count) return failf("{}: the sample counts differ", what());
    if (c.src.mip_level >= sd.mip_level_count || c.dst.mip_level >= dd.mip_level_count)
        return failf("{}: a mip level does not exist", what());
    // Refused even if the two regions or layers would not overlap.
    if (c.src.texture.id == c.dst.texture.id && c.src.mip_level == c.dst.mip_level)
        return failf("{}: source and destination are the same level", what());
    Extent3d size = c.size;
    if (size.depth_or_array_layers == 0) size.depth_or_array_layers = 1;
    const Extent3d src_level = copy_level_size(sd, c.src.mip_level);
    const Extent3d dst_level = copy_level_size(dd, c.dst.mip_level);
    if (!copy_region_fits(c.src.origin, size, src_level) || !copy_region_fits(c.dst.origin, size, dst_level))
        return failf("{}: the {}×{}×{} region leaves a texture", what(), size.width, size.height,
                     size.depth_or_array_layers);
    // For a 64×64 depth texture only a 64×64 region at x and y 0 passes, on both sides. Both
    // levels must therefore have the same width and height.
    if ((is_depth_format(sd.format) || sd.sample_count > 1) &&
        (!copy_is_whole(c.src.origin, size, src_level) || !copy_is_whole(c.dst.origin, size, dst_level)))
        return failf("{}: depth and multisampled textures are copied whole", what());
    if (size.width == 0 || size.height == 0) return {};
    glCopyImageSubData(src->name, src->target, GLint(c.src.mip_level), GLint(c.src.origin.x), GLint(c.src.origin.y),
                       GLint(c.src.origin.z), dst->name, dst->target, GLint(c.dst.mip_level), GLint(c.dst.origin.x),
                       GLint(c.dst.origin.y), GLint(c.dst.origin.z), GLsizei(size.width), GLsizei(size.height),
                       GLsizei(size.depth_or_array_layers));
    return check_gl(s, what);
}

}  // namespace vesk::gpu
