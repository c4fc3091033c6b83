// Samplers: per-axis addressing, filters, anisotropy where the driver has it, LOD clamp, comparison.

#include <algorithm>

#include "gpu/state.h"

namespace vesk::gpu {

namespace {

GLint gl_address(AddressMode m) {
    switch (m) {
        case AddressMode::Repeat: return GL_REPEAT;
        case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
        case AddressMode::ClampToEdge: break;
    }
    return GL_CLAMP_TO_EDGE;
}

// GL folds the filter within a level and the filter between levels into one value: `min` Linear
// with `mip` Nearest gives GL_LINEAR_MIPMAP_NEAREST.
GLint gl_min_filter(FilterMode min, FilterMode mip) {
    if (min == FilterMode::Linear)
        return mip == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    return mip == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

}  // namespace

Result<Sampler> Device::create_sampler(const SamplerDesc& d) const {
    DeviceState& s = use(state_);
    std::string what = fmt::format("sampler {}", quoted(d.label));
    // Written as negated comparisons so that a NaN in either bound is refused too, since each
    // comparison with NaN is false. Equal bounds pass and pin sampling to one level.
    if (!(d.lod_min_clamp >= 0.0f) || !(d.lod_max_clamp >= d.lod_min_clamp))
        return failf("{}: LOD clamp {}..{} is not an ordered range from 0", what, d.lod_min_clamp, d.lod_max_clamp);
    // A request of 0 counts as 1, which means no anisotropy and leaves the filters unrestricted.
    uint16_t aniso = std::max<uint16_t>(d.max_anisotropy, 1);
    if (aniso > 1 && (d.mag_filter != FilterMode::Linear || d.min_filter != FilterMode::Linear ||
                      d.mipmap_filter != FilterMode::Linear))
        return failf("{}: anisotropy {} needs linear filters throughout", what, aniso);
    GLuint name = 0;
    glCreateSamplers(1, &name);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, gl_address(d.address_mode_u));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, gl_address(d.address_mode_v));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, gl_address(d.address_mode_w));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, d.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, gl_min_filter(d.min_filter, d.mipmap_filter));
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, d.lod_min_clamp);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, d.lod_max_clamp);
    // Without a compare function the sampler keeps GL's default compare mode, GL_NONE, and returns
    // the stored value.
    if (d.compare != CompareFunction::Undefined) {
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GLint(gl_compare(d.compare)));
    }
    // Anisotropy is a hint here: a driver without it ignores the request, and a larger one is
    // lowered to the driver's limit, so 16 becomes 8 where the limit is 8.
    if (aniso > 1 && s.has_anisotropy)
        glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(float(aniso), s.max_anisotropy));
    set_label(s, GL_SAMPLER, name, d.label);
    // The sampler is not in the table yet, so on an error it must be deleted here or its name is
    // lost.
    if (auto ok = check_gl(s, what); !ok) {
        glDeleteSamplers(1, &name);
        return std::unexpected(ok.error());
    }
    // One linear filter is enough: nearest `mag` and `min` with a linear `mipmap_filter` still
    // counts as filtering.
    bool filtering = d.mag_filter == FilterMode::Linear || d.min_filter == FilterMode::Linear ||
                     d.mipmap_filter == FilterMode::Linear;
    return Sampler{s.samplers.add(SamplerObj{d.label, name, d.compare != CompareFunction::Undefined, filtering})};
}

}  // namespace vesk::gpu
