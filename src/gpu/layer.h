#pragma once
// The GPU layer: instance, adapter, device, queue, command encoder, render pass and surface,
// shaped like WebGPU and running on OpenGL 4.5 core. All of it lives on the thread that made
// the device (the GL context is current there). Conventions: docs/gpu_layer.md.

#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "gpu/types.h"

struct SDL_Window;

namespace vesk::gpu {

struct DeviceState;
struct SurfaceState;
struct Recording;

// Sets the SDL GL attributes (4.5 core, RGBA8, no depth buffer of its own) that a window needs
// before SDL_CreateWindow; the window must carry SDL_WINDOW_OPENGL. The video subsystem must
// be initialised.
void set_window_gl_attributes();

// A window shared by its owner, the surface and the device (the GL context lives on it).
using WindowHandle = std::shared_ptr<SDL_Window>;

// Wraps a window in a shared handle that destroys it with its last holder.
WindowHandle share_window(SDL_Window* window);

class Surface;
class Adapter;
class Device;
class Queue;

class Instance {
public:
    // Initialises SDL's video subsystem (kept while the instance or anything made from it lives).
    static Result<Instance> create();
    Result<Surface> create_surface(WindowHandle window) const;

    struct AdapterRequest {
        PowerPreference power_preference = PowerPreference::None;
        bool force_fallback_adapter = false;
        const Surface* compatible_surface = nullptr;  // none = a hidden 1×1 window carries the context
    };
    // Makes the GL 4.5 core context (on the surface's window) and reads the driver's identity.
    Result<Adapter> request_adapter(const AdapterRequest& request) const;

private:
    struct Video;
    std::shared_ptr<Video> video_{};
};

class Adapter {
public:
    const AdapterInfo& info() const;

    struct DeviceRequest {
        std::string label{};
        Limits required_limits{};
    };
    // The adapter's context moves into the device; an adapter serves one device.
    Result<Device> request_device(const DeviceRequest& request);

private:
    friend class Instance;
    std::shared_ptr<DeviceState> state_{};
};

class Queue {
public:
    Result<void> write_buffer(Buffer buffer, uint64_t offset, std::span<const std::byte> data) const;
    template <class T>
    Result<void> write_buffer_of(Buffer buffer, uint64_t offset, std::span<const T> items) const {
        return write_buffer(buffer, offset, std::as_bytes(items));
    }
    // Writes one mip level (and the layers or slices of `size`); rows of `data` run top first.
    Result<void> write_texture(const ImageCopyTexture& dst, std::span<const std::byte> data,
                               const ImageDataLayout& layout, Extent3d size) const;
    // Runs the recorded commands in order; the first validation or GL error names its object.
    Result<void> submit(std::span<const std::shared_ptr<Recording>> buffers) const;
    Result<void> submit(std::shared_ptr<Recording> buffer) const;

private:
    friend class Device;
    std::shared_ptr<DeviceState> state_{};
};

class CommandEncoder;

class Device {
public:
    Result<Buffer> create_buffer(const BufferDesc& desc) const;
    Result<Buffer> create_buffer_init(const BufferDesc& desc, std::span<const std::byte> contents) const;
    Result<Texture> create_texture(const TextureDesc& desc) const;
    Result<TextureView> create_view(Texture texture, const TextureViewDesc& desc = {}) const;
    Result<Sampler> create_sampler(const SamplerDesc& desc) const;
    Result<BindGroupLayout> create_bind_group_layout(const BindGroupLayoutDesc& desc) const;
    Result<BindGroup> create_bind_group(const BindGroupDesc& desc) const;
    Result<PipelineLayout> create_pipeline_layout(const PipelineLayoutDesc& desc) const;
    Result<ShaderModule> create_shader_module(const ShaderModuleDesc& desc) const;
    Result<RenderPipeline> create_render_pipeline(const RenderPipelineDesc& desc) const;
    CommandEncoder create_command_encoder(std::string label) const;

    // Releases an object; releasing a none or already released handle does nothing.
    void release(Buffer h) const;
    void release(Texture h) const;
    void release(TextureView h) const;
    void release(Sampler h) const;
    void release(BindGroupLayout h) const;
    void release(BindGroup h) const;
    void release(PipelineLayout h) const;
    void release(ShaderModule h) const;
    void release(RenderPipeline h) const;

    // Objects made and not yet released, of every kind (the surface's image is one). A frame
    // that releases what it makes leaves this number where it found it.
    size_t live_objects() const;
    // Objects made since the device began, of every kind: a frame path that makes no object
    // leaves it where it was.
    uint64_t objects_made() const;

    // Maps a buffer made with MapRead for reading. The GL back end finishes submitted work
    // first, so the bytes are current; unmap before the buffer is used by the GPU again.
    Result<std::span<const std::byte>> map_read(Buffer buffer) const;
    void unmap(Buffer buffer) const;

    // Waits until every submitted command has run.
    void poll_wait() const;

    // Times the passes of later submits on the device (off by default).
    void set_pass_timing(PassTiming mode) const;
    // The times of the stretches run since the last call, in run order; waits for the device.
    std::vector<PassTime> take_pass_times() const;

    Queue queue() const;
    const Limits& limits() const;
    const AdapterInfo& adapter_info() const;
    Result<TextureDesc> texture_desc(Texture texture) const;
    // The texture behind a view (none when the view is unknown).
    Texture view_texture(TextureView view) const;

    const std::shared_ptr<DeviceState>& state() const { return state_; }

private:
    friend class Adapter;
    std::shared_ptr<DeviceState> state_{};
};

class RenderPass {
public:
    RenderPass(RenderPass&& other) noexcept;
    RenderPass& operator=(RenderPass&&) = delete;
    ~RenderPass();  // ends the pass when end() was not called

    void set_pipeline(RenderPipeline pipeline);
    void set_bind_group(uint32_t index, BindGroup group, std::span<const uint32_t> dynamic_offsets = {});
    void set_vertex_buffer(uint32_t slot, Buffer buffer, uint64_t offset = 0);
    void set_index_buffer(Buffer buffer, IndexFormat format, uint64_t offset = 0);
    void set_viewport(float x, float y, float w, float h, float min_depth, float max_depth);
    void set_scissor_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void set_blend_constant(Color color);
    void draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
              uint32_t first_instance = 0);
    void draw_indexed(uint32_t index_count, uint32_t instance_count = 1, uint32_t first_index = 0,
                      int32_t base_vertex = 0, uint32_t first_instance = 0);
    // Hands the draws recorded so far to the device without ending the pass; the picture is
    // the same. A software device shades them on its threads while the main thread goes on
    // with the next draws' vertices.
    void flush();
    void end();

private:
    friend class CommandEncoder;
    explicit RenderPass(std::shared_ptr<Recording> rec);
    std::shared_ptr<Recording> rec_{};
};

using CommandBuffer = std::shared_ptr<Recording>;

class CommandEncoder {
public:
    RenderPass begin_render_pass(const RenderPassDesc& desc);
    void copy_texture_to_buffer(const ImageCopyTexture& src, const ImageCopyBuffer& dst, Extent3d size);
    void copy_buffer_to_buffer(Buffer src, uint64_t src_offset, Buffer dst, uint64_t dst_offset,
                               uint64_t size);
    // Texel for texel, between textures of one format and sample count (colour or depth);
    // needs CopySrc on the source and CopyDst on the destination. Depth and multisampled
    // textures are copied whole (origin 0, the level's full size).
    void copy_texture_to_texture(const ImageCopyTexture& src, const ImageCopyTexture& dst, Extent3d size);
    // The recorded commands, or the first recording error (naming the pass and object).
    Result<CommandBuffer> finish();

private:
    friend class Device;
    std::shared_ptr<Recording> rec_{};
};

struct SurfaceTexture {
    Texture texture{};
    bool suboptimal = false;
};

class Surface {
public:
    SurfaceCapabilities capabilities(const Adapter& adapter) const;
    SurfaceCapabilities capabilities(const Device& device) const;
    Result<void> configure(const Device& device, const SurfaceConfiguration& config) const;
    // The image of this frame (render attachment, copy source, texture binding). Rows run top
    // first like every texture; present() turns it onto the window.
    Result<SurfaceTexture> current_texture() const;
    void present() const;
    const WindowHandle& window() const;

private:
    friend class Instance;
    std::shared_ptr<SurfaceState> state_{};
};

}  // namespace vesk::gpu
