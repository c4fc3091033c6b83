#pragma once
// Internal: the device's object tables and GL helpers shared by the layer's sources.

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <epoxy/gl.h>

#include "gpu/layer.h"

namespace vesk::gpu {

// Objects by handle id (id = index + 1). Ids are never reused.
template <class Obj>
struct Table {
    std::vector<std::optional<Obj>> items;

    uint32_t add(Obj obj) {
        items.push_back(std::move(obj));
        return uint32_t(items.size());
    }
    Obj* get(uint32_t id) {
        if (id == 0 || id > items.size() || !items[id - 1]) return nullptr;
        return &*items[id - 1];
    }
    std::optional<Obj> take(uint32_t id) {
        if (!get(id)) return std::nullopt;
        std::optional<Obj> out = std::move(items[id - 1]);
        items[id - 1].reset();
        return out;
    }
};

struct GlFormat {
    GLenum internal = 0;  // sized internal format
    GLenum format = 0;    // client-side layout for uploads and read-back
    GLenum type = 0;
    uint32_t bytes = 0;   // per texel
    bool integer = false;
};

// None for formats this back end cannot create (compressed ones).
std::optional<GlFormat> gl_format(TextureFormat f);

struct BufferObj {
    std::string label;
    GLuint name = 0;
    uint64_t size = 0;
    BufferUsage usage = BufferUsage::None;
    bool mapped = false;
};

struct TextureObj {
    std::string label;
    GLuint name = 0;
    GLenum target = 0;
    TextureDesc desc;  // with defaults applied
};

struct ViewObj {
    std::string label;
    Texture texture;
    GLuint name = 0;  // a GL texture view, or the texture's own name
    bool owns_name = false;
    GLenum target = 0;
    TextureFormat format = TextureFormat::Undefined;
    TextureViewDimension dimension = TextureViewDimension::D2;
    uint32_t base_mip = 0, mip_count = 1, base_layer = 0, layer_count = 1;
};

struct SamplerObj {
    std::string label;
    GLuint name = 0;
    bool comparison = false;
    bool filtering = false;
};

struct BindGroupLayoutObj {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
};

// One resolved entry of a bind group, ready to bind.
struct BoundResource {
    BindingType type = BindingType::UniformBuffer;
    uint32_t binding = 0;
    GLuint name = 0;
    GLuint sampler = 0;  // textures: the sampler object they are sampled with
    uint64_t offset = 0;
    uint64_t size = 0;
    bool dynamic = false;
};

struct BindGroupObj {
    std::string label;
    std::vector<BindGroupLayoutEntry> layout_entries;  // a copy: the layout may be released first
    std::vector<BoundResource> resources;
    uint32_t dynamic_count = 0;
    std::vector<Buffer> buffers;  // to check at submit that none was released
    std::vector<TextureView> views;
};

struct PipelineLayoutObj {
    std::string label;
    std::vector<BindGroupLayout> groups;
};

struct ShaderModuleObj {
    std::string label;
    std::string code;
};

struct PipelineObj {
    std::string label;
    GLuint program = 0;
    GLuint vao = 0;
    std::string layout_label;
    std::vector<std::vector<BindGroupLayoutEntry>> groups;  // copies of the layouts' entries
    std::vector<uint64_t> strides;       // per vertex buffer slot
    std::vector<uint64_t> last_strides;  // bytes the last element reads (end of its furthest attribute)
    std::vector<bool> per_instance;
    GLenum mode = GL_TRIANGLES;
    PrimitiveState primitive;
    std::optional<DepthStencilState> depth;
    MultisampleState multisample;
    std::vector<ColorTargetState> targets;
};

struct DeviceState {
    // Declared in this order so the context goes first, then the window, then SDL's video.
    std::shared_ptr<void> video;
    WindowHandle window;
    void* context = nullptr;  // SDL_GLContext
    AdapterInfo info;
    Limits limits;
    std::string label;
    bool has_device = false;  // the adapter handed its context to a device
    bool has_debug = false;
    bool has_anisotropy = false;
    float max_anisotropy = 1.0f;
    bool has_offset_clamp = false;

    Table<BufferObj> buffers;
    Table<TextureObj> textures;
    Table<ViewObj> views;
    Table<SamplerObj> samplers;
    Table<BindGroupLayoutObj> group_layouts;
    Table<BindGroupObj> groups;
    Table<PipelineLayoutObj> pipeline_layouts;
    Table<ShaderModuleObj> shaders;
    Table<PipelineObj> pipelines;

    // Framebuffers by their attachments: (texture name, level, layer) per colour slot, then depth.
    std::map<std::vector<std::tuple<GLuint, uint32_t, uint32_t>>, GLuint> framebuffers;
    GLuint present_framebuffer = 0;

    // Text of the last GL debug message of type error (KHR_debug), to enrich errors.
    std::string last_debug_message;

    DeviceState() = default;
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;
    ~DeviceState();

    // Deletes cached framebuffers that attach this GL texture.
    void forget_framebuffers(GLuint texture_name);
};

// Makes the device's context current on this thread (tests hold several devices at once).
DeviceState& use(const std::shared_ptr<DeviceState>& s);

// The fixed binding-point rule: group g, binding b → GL binding point g × 16 + b, in each GL
// namespace (uniform buffers, storage buffers, texture units). Samplers have no point of their
// own: they are bound to the unit of the texture they are sampled with.
constexpr uint32_t kBindingsPerGroup = 16;
constexpr uint32_t binding_point(uint32_t group, uint32_t binding) {
    return group * kBindingsPerGroup + binding;
}

// "'label'" for messages; an unlabelled object shows as "(unlabelled)".
std::string quoted(const std::string& label);

// Reads and clears the GL error flag; an error becomes a validation error that names `what`
// (for instance "texture 'scene-color'") and carries the driver's debug text when it has one.
Result<void> check_gl(DeviceState& s, std::string_view what);

void release_texture(DeviceState& s, Texture h);

bool same_entries(const std::vector<BindGroupLayoutEntry>& a, const std::vector<BindGroupLayoutEntry>& b);

// Compiles one stage of a module: the module text under VESK_VERTEX or VESK_FRAGMENT, with a
// main() that calls `entry` (empty: a main() that calls nothing, to check the text alone).
Result<GLuint> compile_stage(DeviceState& s, const ShaderModuleObj& module, GLenum stage,
                             const std::string& entry);

void set_label(DeviceState& s, GLenum identifier, GLuint name, const std::string& label);

const char* gl_error_name(GLenum e);
GLenum gl_compare(CompareFunction f);

// Pixel-store state for one transfer; restores GL's defaults when it ends.
struct PixelStore {
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;
    GLenum align, row, image;
    PixelStore(bool pack, uint32_t row_texels, uint32_t image_rows)
        : align(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT),
          row(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH),
          image(pack ? GL_PACK_IMAGE_HEIGHT : GL_UNPACK_IMAGE_HEIGHT) {
        glPixelStorei(align, 1);
        glPixelStorei(row, GLint(row_texels));
        glPixelStorei(image, GLint(image_rows));
    }
    ~PixelStore() {
        glPixelStorei(align, 4);
        glPixelStorei(row, 0);
        glPixelStorei(image, 0);
    }
};


// Resets the GL state a pass or pipeline may change to the layer's defaults, so that no state
// set in one pass reaches the next.
void reset_gl_state();

}  // namespace vesk::gpu
