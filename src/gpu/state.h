#pragma once
// Internal: the device's object tables and GL helpers shared by the layer's sources.

#include <array>
#include <compare>
#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "core/smart_ptr.h"
#include "gpu/layer.h"
#include "gpu/pass_timer.h"

namespace vesk::gpu {

// "'label'" for messages; an unlabelled object shows as "(unlabelled)".
std::string quoted(const std::string& label);

// A handle id: the slot's index + 1 in the low 32 bits (so 0 stays "none"), the slot's
// generation in the high 32 bits.
constexpr uint64_t handle_id(uint32_t index, uint32_t generation) {
    return (uint64_t(generation) << 32) | (uint64_t(index) + 1);
}

// Objects by handle id. Released slots are reused through a free list, each reuse under the
// next generation, so the table stays as large as the most objects alive at once and a
// released handle still reads as not live after its slot holds another object. A slot whose
// generation is used up is retired rather than reused. Objects carry a `label`.
template <class Obj>
struct Table {
    struct Slot {
        std::optional<Obj> obj;
        uint32_t generation = 0;
        std::string released_label;  // of the object that last left this slot
    };

    const char* kind;  // "buffer", "texture view"... for messages
    std::vector<Slot> slots;
    std::vector<uint32_t> free_slots;  // indices of empty slots, reused last-released first
    size_t live = 0;
    uint64_t made = 0;  // objects ever added

    explicit Table(const char* kind_name) : kind(kind_name) {}

    uint64_t add(Obj obj) {
        uint32_t index;
        if (!free_slots.empty()) {
            index = free_slots.back();
            free_slots.pop_back();
        } else {
            index = uint32_t(slots.size());
            slots.emplace_back();
        }
        slots[index].obj = std::move(obj);
        ++live;
        ++made;
        return handle_id(index, slots[index].generation);
    }

    Obj* get(uint64_t id) {
        Slot* slot = live_slot(id);
        return slot ? &*slot->obj : nullptr;
    }
    const Obj* get(uint64_t id) const { return const_cast<Table*>(this)->get(id); }

    // Empties the handle's slot; the object's label stays behind to name stale handles.
    std::optional<Obj> take(uint64_t id) {
        Slot* slot = live_slot(id);
        if (!slot) return std::nullopt;
        std::optional<Obj> out = std::move(slot->obj);
        slot->obj.reset();
        slot->released_label = std::move(out->label);
        --live;
        if (slot->generation < UINT32_MAX) {
            ++slot->generation;
            free_slots.push_back(uint32_t(slot - slots.data()));
        }
        return out;
    }

    // Why get() found nothing, for an error message that always says "not live":
    // "buffer 'shadow-u' is not live (released)" when the slot still knows the object that
    // left it, else "buffer handle is not live (...)".
    std::string not_live(uint64_t id) const {
        if (id == 0) return fmt::format("{} handle is not live (none given)", kind);
        const uint64_t index = (id & 0xffff'ffffu) - 1;
        const auto generation = uint32_t(id >> 32);
        if (index >= slots.size() || generation > slots[index].generation)
            return fmt::format("{} handle is not live (not made by this device)", kind);
        const Slot& slot = slots[index];
        // Each release moves the slot one generation on, except in a retired slot: the handle
        // of the object that left last is one behind, or level with a retired slot.
        const bool last_released = generation + 1 == slot.generation || (!slot.obj && generation == slot.generation);
        if (last_released) return fmt::format("{} {} is not live (released)", kind, quoted(slot.released_label));
        return fmt::format("{} handle is not live (released)", kind);
    }

    template <class F>
    void each(F&& f) {
        for (auto& slot : slots)
            if (slot.obj) f(*slot.obj);
    }

private:
    Slot* live_slot(uint64_t id) {
        const uint64_t index = (id & 0xffff'ffffu) - 1;  // id 0 wraps past every slot
        if (index >= slots.size()) return nullptr;
        Slot& slot = slots[index];
        if (!slot.obj || slot.generation != uint32_t(id >> 32)) return nullptr;
        return &slot;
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

// One attachment of a cached framebuffer: GL texture name, mip level, layer.
struct FramebufferAttachment {
    GLuint texture = 0;  // 0 = none
    uint32_t level = 0;
    uint32_t layer = 0;
    auto operator<=>(const FramebufferAttachment&) const = default;
};

// What a cached framebuffer attaches: colour slots in order, then depth.
struct FramebufferKey {
    std::array<FramebufferAttachment, 8> colors{};
    uint32_t color_count = 0;
    FramebufferAttachment depth{};
    auto operator<=>(const FramebufferKey&) const = default;
};

struct RecordingStorage;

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

    Table<BufferObj> buffers{"buffer"};
    Table<TextureObj> textures{"texture"};
    Table<ViewObj> views{"texture view"};
    Table<SamplerObj> samplers{"sampler"};
    Table<BindGroupLayoutObj> group_layouts{"bind group layout"};
    Table<BindGroupObj> groups{"bind group"};
    Table<PipelineLayoutObj> pipeline_layouts{"pipeline layout"};
    Table<ShaderModuleObj> shaders{"shader module"};
    Table<PipelineObj> pipelines{"render pipeline"};

    std::map<FramebufferKey, GLuint> framebuffers;
    GLuint present_framebuffer = 0;

    // Storage of finished recordings (gpu/recording.h), handed to the next encoders so that a
    // frame records into room the previous frames already made.
    std::vector<std::unique_ptr<RecordingStorage>> spare_recordings;

    // Text of the first GL debug message of type error (KHR_debug) since the last check, to
    // enrich errors, and the index of the command a submit was running when it came.
    std::string last_debug_message;
    std::optional<uint32_t> last_debug_command;
    // While a submit runs: the index of its running command in the command buffer.
    std::optional<uint32_t> running_command;
    // Timer queries around passes, when a benchmark asks for them.
    PassTimerState timer;

    // Made and destroyed where the recording storage is a complete type (device.cpp).
    DeviceState();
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
constexpr uint32_t BINDINGS_PER_GROUP = 16;
constexpr uint32_t binding_point(uint32_t group, uint32_t binding) {
    return group * BINDINGS_PER_GROUP + binding;
}

// A GL error taken from the error flags, with what the debug output said when it was raised.
struct GlError {
    GLenum code = GL_NO_ERROR;
    std::string detail;               // the driver's debug text; may be empty
    std::optional<uint32_t> command;  // the command a submit was running then
};

// Reads and clears the GL error flags; none when no error was raised.
std::optional<GlError> take_gl_error(DeviceState& s);

// "what: GL_INVALID_OPERATION: driver text".
Error gl_error(std::string_view what, const GlError& e);

// Reads and clears the GL error flag; an error becomes a validation error that names `what`
// (for instance "texture 'scene-color'") and carries the driver's debug text when it has one.
Result<void> check_gl(DeviceState& s, std::string_view what);

// The same with the name made by `what()` only when there is an error.
template <class What>
    requires std::invocable<What>
Result<void> check_gl(DeviceState& s, What&& what) {
    auto e = take_gl_error(s);
    if (!e) return {};
    return std::unexpected(gl_error(what(), *e));
}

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
