#pragma once
// Plain records and enums of the GPU layer (WebGPU-shaped, running on OpenGL 4.5 core).
// In every description record a zero / empty field means the sensible default; fields whose
// default is not zero carry it as an initialiser. Conventions: docs/gpu_layer.md.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk::gpu {

// Small typed handle: an id into the device's object table, 0 = none. The id holds the slot
// and the slot's generation: a released slot is reused, but with the next generation, so a
// released handle is reported as such instead of reaching the slot's new object.
template <class Tag>
struct Handle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(Handle, Handle) = default;
};

using Buffer = Handle<struct BufferTag>;
using Texture = Handle<struct TextureTag>;
using TextureView = Handle<struct TextureViewTag>;
using Sampler = Handle<struct SamplerTag>;
using BindGroupLayout = Handle<struct BindGroupLayoutTag>;
using BindGroup = Handle<struct BindGroupTag>;
using PipelineLayout = Handle<struct PipelineLayoutTag>;
using ShaderModule = Handle<struct ShaderModuleTag>;
using RenderPipeline = Handle<struct RenderPipelineTag>;

// Bit sets over an enum class: BufferUsage::Vertex | BufferUsage::CopyDst.
#define VESK_GPU_FLAGS(E)                                                                     \
    constexpr E operator|(E a, E b) { return E(uint32_t(a) | uint32_t(b)); }                 \
    constexpr E operator&(E a, E b) { return E(uint32_t(a) & uint32_t(b)); }                 \
    constexpr bool has(E set, E bit) { return (uint32_t(set) & uint32_t(bit)) == uint32_t(bit); }

enum class BufferUsage : uint32_t {
    None = 0,
    MapRead = 1,
    MapWrite = 2,
    CopySrc = 4,
    CopyDst = 8,
    Index = 16,
    Vertex = 32,
    Uniform = 64,
    Storage = 128,
    Indirect = 256,
};
VESK_GPU_FLAGS(BufferUsage)

enum class TextureUsage : uint32_t {
    None = 0,
    CopySrc = 1,
    CopyDst = 2,
    TextureBinding = 4,
    StorageBinding = 8,
    RenderAttachment = 16,
};
VESK_GPU_FLAGS(TextureUsage)

enum class ShaderStage : uint32_t {
    None = 0,
    Vertex = 1,
    Fragment = 2,
    Compute = 4,
    VertexFragment = 3,
};
VESK_GPU_FLAGS(ShaderStage)

enum class ColorWrite : uint32_t {
    All = 0,  // zero means every channel
    Red = 1,
    Green = 2,
    Blue = 4,
    Alpha = 8,
    None = 16,  // no channel
};
VESK_GPU_FLAGS(ColorWrite)

enum class TextureFormat : uint8_t {
    Undefined,
    R8Unorm,
    Rg8Unorm,
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Rgb10a2Unorm,
    R16Float,
    Rg16Float,
    Rgba16Float,
    R32Float,
    Rg32Float,
    Rgba32Float,
    R32Uint,
    Rgba8Uint,
    Depth16Unorm,
    Depth24Plus,
    Depth24PlusStencil8,
    Depth32Float,
    // Compressed formats: known for format choice, not creatable on this back end.
    Bc1RgbaUnorm, Bc1RgbaUnormSrgb, Bc2RgbaUnorm, Bc2RgbaUnormSrgb, Bc3RgbaUnorm, Bc3RgbaUnormSrgb,
    Bc4RUnorm, Bc5RgUnorm, Bc6hRgbUfloat, Bc7RgbaUnorm, Bc7RgbaUnormSrgb,
    Etc2Rgb8Unorm, Etc2Rgb8UnormSrgb, Etc2Rgb8A1Unorm, Etc2Rgb8A1UnormSrgb, Etc2Rgba8Unorm,
    Etc2Rgba8UnormSrgb, EacR11Unorm, EacRg11Unorm,
    Astc4x4Unorm, Astc4x4UnormSrgb, Astc5x4Unorm, Astc5x4UnormSrgb, Astc5x5Unorm,
    Astc5x5UnormSrgb, Astc6x5Unorm, Astc6x5UnormSrgb, Astc6x6Unorm, Astc6x6UnormSrgb,
    Astc8x5Unorm, Astc8x5UnormSrgb, Astc8x6Unorm, Astc8x6UnormSrgb, Astc8x8Unorm,
    Astc8x8UnormSrgb, Astc10x5Unorm, Astc10x5UnormSrgb, Astc10x6Unorm, Astc10x6UnormSrgb,
    Astc10x8Unorm, Astc10x8UnormSrgb, Astc10x10Unorm, Astc10x10UnormSrgb, Astc12x10Unorm,
    Astc12x10UnormSrgb, Astc12x12Unorm, Astc12x12UnormSrgb,
};

// WebGPU name of a format ("bgra8unorm-srgb").
std::string_view format_name(TextureFormat f);
bool is_depth_format(TextureFormat f);
bool is_srgb_format(TextureFormat f);
// Bytes per texel of an uncompressed format (0 for compressed or undefined).
uint32_t bytes_per_texel(TextureFormat f);

enum class TextureDimension : uint8_t { D2, D3 };
enum class TextureViewDimension : uint8_t { Undefined, D2, D2Array, Cube, D3 };

struct Extent3d {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth_or_array_layers = 0;  // 0 = 1
};

struct Origin3d {
    uint32_t x = 0, y = 0, z = 0;
};

struct BufferDesc {
    std::string label{};
    uint64_t size = 0;
    BufferUsage usage = BufferUsage::None;
};

// A 2-D texture with more than one layer is a 2-D array texture.
struct TextureDesc {
    std::string label{};
    Extent3d size{};
    uint32_t mip_level_count = 0;  // 0 = 1
    uint32_t sample_count = 0;     // 0 = 1
    TextureDimension dimension = TextureDimension::D2;
    TextureFormat format = TextureFormat::Undefined;
    TextureUsage usage = TextureUsage::None;
    std::vector<TextureFormat> view_formats{};
};

struct TextureViewDesc {
    std::string label{};
    TextureFormat format = TextureFormat::Undefined;              // = the texture's
    TextureViewDimension dimension = TextureViewDimension::Undefined;  // = the texture's own
    uint32_t base_mip_level = 0;
    uint32_t mip_level_count = 0;  // 0 = the rest
    uint32_t base_array_layer = 0;
    uint32_t array_layer_count = 0;  // 0 = the rest
};

enum class AddressMode : uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : uint8_t { Nearest, Linear };
enum class CompareFunction : uint8_t {
    Undefined, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always,
};

struct SamplerDesc {
    std::string label{};
    AddressMode address_mode_u = AddressMode::ClampToEdge;
    AddressMode address_mode_v = AddressMode::ClampToEdge;
    AddressMode address_mode_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    CompareFunction compare = CompareFunction::Undefined;  // Undefined = no comparison
    uint16_t max_anisotropy = 0;                            // 0 = 1; capped by the driver
};

enum class BindingType : uint8_t {
    UniformBuffer,
    StorageBuffer,
    ReadOnlyStorageBuffer,
    Texture,
    FilteringSampler,
    NonFilteringSampler,
    ComparisonSampler,
};

enum class TextureSampleType : uint8_t { Float, UnfilterableFloat, Depth, Sint, Uint };

struct BindGroupLayoutEntry {
    uint32_t binding = 0;
    ShaderStage visibility = ShaderStage::None;
    BindingType type = BindingType::UniformBuffer;
    bool has_dynamic_offset = false;
    uint64_t min_binding_size = 0;
    TextureSampleType sample_type = TextureSampleType::Float;
    TextureViewDimension view_dimension = TextureViewDimension::Undefined;  // = D2
    bool multisampled = false;
    // Textures only: the binding of the sampler (same group) the shader samples this texture
    // with; none = the group's first sampler. GLSL combines the two in one sampler uniform.
    std::optional<uint32_t> sampler{};
};

struct BindGroupLayoutDesc {
    std::string label{};
    std::vector<BindGroupLayoutEntry> entries{};
};

struct BufferBinding {
    Buffer buffer{};
    uint64_t offset = 0;
    uint64_t size = 0;  // 0 = the rest of the buffer
};

using BindingResource = std::variant<BufferBinding, TextureView, Sampler>;

struct BindGroupEntry {
    uint32_t binding = 0;
    BindingResource resource{};
};

struct BindGroupDesc {
    std::string label{};
    BindGroupLayout layout{};
    std::vector<BindGroupEntry> entries{};
};

struct PipelineLayoutDesc {
    std::string label{};
    std::vector<BindGroupLayout> bind_group_layouts{};
};

// GLSL 4.50 text without a #version line. Stage-specific parts sit under #ifdef VESK_VERTEX
// and #ifdef VESK_FRAGMENT; entry points are plain void functions (vs_main, fs_main).
struct ShaderModuleDesc {
    std::string label{};
    std::string code{};
};

enum class VertexFormat : uint8_t {
    Float32, Float32x2, Float32x3, Float32x4,
    Uint32, Uint32x2, Uint32x3, Uint32x4,
    Sint32, Sint32x2, Sint32x3, Sint32x4,
    Uint8x4, Unorm8x4, Snorm8x4,
    Uint16x2, Uint16x4, Unorm16x2, Unorm16x4, Float16x2, Float16x4,
};
enum class VertexStepMode : uint8_t { Vertex, Instance };

struct VertexAttribute {
    VertexFormat format = VertexFormat::Float32;
    uint64_t offset = 0;
    uint32_t shader_location = 0;
};

struct VertexBufferLayout {
    uint64_t array_stride = 0;
    VertexStepMode step_mode = VertexStepMode::Vertex;
    std::vector<VertexAttribute> attributes{};
};

struct VertexState {
    ShaderModule module{};
    std::string entry_point = "vs_main";
    std::vector<VertexBufferLayout> buffers{};
};

enum class BlendFactor : uint8_t {
    Zero, One, Src, OneMinusSrc, SrcAlpha, OneMinusSrcAlpha, Dst, OneMinusDst, DstAlpha,
    OneMinusDstAlpha, SrcAlphaSaturated, Constant, OneMinusConstant,
};
enum class BlendOperation : uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
    BlendFactor src_factor = BlendFactor::One;
    BlendFactor dst_factor = BlendFactor::Zero;
    BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
    BlendComponent color{};
    BlendComponent alpha{};
    static BlendState alpha_blending();
    static BlendState premultiplied_alpha_blending();
};

struct ColorTargetState {
    TextureFormat format = TextureFormat::Undefined;
    std::optional<BlendState> blend{};  // none = the output replaces the target
    ColorWrite write_mask = ColorWrite::All;
};

struct FragmentState {
    ShaderModule module{};
    std::string entry_point = "fs_main";
    std::vector<ColorTargetState> targets{};
};

enum class PrimitiveTopology : uint8_t { TriangleList, TriangleStrip, LineList, LineStrip, PointList };
enum class IndexFormat : uint8_t { Undefined, Uint16, Uint32 };
enum class FrontFace : uint8_t { Ccw, Cw };
enum class CullMode : uint8_t { None, Front, Back };
enum class PolygonMode : uint8_t { Fill, Line, Point };

struct PrimitiveState {
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    IndexFormat strip_index_format = IndexFormat::Undefined;
    FrontFace front_face = FrontFace::Ccw;
    CullMode cull_mode = CullMode::None;
    bool unclipped_depth = false;
    PolygonMode polygon_mode = PolygonMode::Fill;
};

struct DepthBiasState {
    int32_t constant = 0;
    float slope_scale = 0.0f;
    float clamp = 0.0f;
};

struct DepthStencilState {
    TextureFormat format = TextureFormat::Undefined;
    bool depth_write_enabled = false;
    CompareFunction depth_compare = CompareFunction::Always;
    DepthBiasState bias{};
};

struct MultisampleState {
    uint32_t count = 0;  // 0 = 1
    uint32_t mask = ~0u;
    bool alpha_to_coverage_enabled = false;
};

struct RenderPipelineDesc {
    std::string label{};
    PipelineLayout layout{};
    VertexState vertex{};
    PrimitiveState primitive{};
    std::optional<DepthStencilState> depth_stencil{};
    MultisampleState multisample{};
    std::optional<FragmentState> fragment{};
};

enum class LoadOp : uint8_t { Clear, Load };
enum class StoreOp : uint8_t { Store, Discard };

struct Color {
    double r = 0, g = 0, b = 0, a = 0;
};

struct RenderPassColorAttachment {
    TextureView view{};
    TextureView resolve_target{};  // none = no resolve
    LoadOp load_op = LoadOp::Clear;
    StoreOp store_op = StoreOp::Store;
    Color clear_value{};
};

struct RenderPassDepthAttachment {
    TextureView view{};
    LoadOp depth_load_op = LoadOp::Clear;
    StoreOp depth_store_op = StoreOp::Store;
    float depth_clear_value = 1.0f;
    bool depth_read_only = false;
};

struct RenderPassDesc {
    std::string label{};
    std::vector<RenderPassColorAttachment> color_attachments{};
    std::optional<RenderPassDepthAttachment> depth_stencil_attachment{};
};

struct ImageCopyTexture {
    Texture texture{};
    uint32_t mip_level = 0;
    Origin3d origin{};
};

struct ImageDataLayout {
    uint64_t offset = 0;
    uint32_t bytes_per_row = 0;   // 0 = tightly packed rows
    uint32_t rows_per_image = 0;  // 0 = the copy's height
};

struct ImageCopyBuffer {
    Buffer buffer{};
    ImageDataLayout layout{};
};

// The limits this layer guarantees (the WebGPU defaults, except bindings per group, which the
// binding-point rule caps at 16).
struct Limits {
    uint32_t max_texture_dimension_2d = 8192;
    uint32_t max_texture_dimension_3d = 2048;
    uint32_t max_texture_array_layers = 256;
    uint32_t max_bind_groups = 4;
    uint32_t max_bindings_per_group = 16;
    uint64_t max_uniform_buffer_binding_size = 65536;
    uint64_t max_storage_buffer_binding_size = 134217728;
    uint64_t max_buffer_size = 268435456;
    uint32_t max_vertex_buffers = 8;
    uint32_t max_vertex_attributes = 16;
    uint32_t max_color_attachments = 8;
    uint32_t min_uniform_buffer_offset_alignment = 256;
};

enum class PowerPreference : uint8_t { None, LowPower, HighPerformance };
enum class PresentMode : uint8_t { Fifo, Immediate, Mailbox, AutoVsync, AutoNoVsync };
enum class CompositeAlphaMode : uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };
enum class DeviceType : uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };

std::string_view debug_name(PresentMode m);
std::string_view debug_name(CompositeAlphaMode m);
std::string_view debug_name(DeviceType t);

struct AdapterInfo {
    std::string name{};         // GL_RENDERER
    std::string vendor{};       // GL_VENDOR
    std::string driver_info{};  // GL_VERSION
    DeviceType device_type = DeviceType::Other;
};

// "AdapterInfo { name: \"llvmpipe ...\", vendor: \"Mesa\", ... backend: Gl }".
std::string describe(const AdapterInfo& info);

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats{};
    std::vector<PresentMode> present_modes{};
    std::vector<CompositeAlphaMode> alpha_modes{};
    TextureUsage usages = TextureUsage::None;
};

struct SurfaceConfiguration {
    TextureUsage usage = TextureUsage::RenderAttachment;
    TextureFormat format = TextureFormat::Undefined;
    uint32_t width = 0;
    uint32_t height = 0;
    PresentMode present_mode = PresentMode::Fifo;
    uint32_t desired_maximum_frame_latency = 2;
    CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
    std::vector<TextureFormat> view_formats{};
};

}  // namespace vesk::gpu

namespace vesk::gpu {

// How finely submitted work is timed on the device (for benchmarks and diagnosis): not at all,
// per render pass, or per stretch of a pass that one pipeline draws. Per-pipeline timing
// flushes the device between stretches, which costs a little but keeps them apart on
// drivers that defer rasterisation.
enum class PassTiming : uint8_t { Off, Passes, Pipelines };

// One timed stretch: the pass's label and, with per-pipeline timing, the pipeline's label
// (empty for the pass's clears and resolves); device milliseconds.
struct PassTime {
    std::string pass;
    std::string pipeline;
    double ms = 0.0;
};

}  // namespace vesk::gpu
