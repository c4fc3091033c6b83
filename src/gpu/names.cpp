// Debug texts of the layer's enums and the adapter description.

#include <fmt/format.h>

#include "gpu/types.h"

namespace vesk::gpu {

// Gives the printable names of the layer's enums, a one-line description of an adapter and the two
// common blend presets. The switches have no default case, so a compiler can warn about a missing
// enumerator; a value outside the enum yields "?".
std::string_view debug_name(PresentMode m) {
    switch (m) {
        case PresentMode::Fifo: return "Fifo";
        case PresentMode::Immediate: return "Immediate";
        case PresentMode::Mailbox: return "Mailbox";
        case PresentMode::AutoVsync: return "AutoVsync";
        case PresentMode::AutoNoVsync: return "AutoNoVsync";
    }
    return "?";
}

std::string_view debug_name(CompositeAlphaMode m) {
    switch (m) {
        case CompositeAlphaMode::Auto: return "Auto";
        case CompositeAlphaMode::Opaque: return "Opaque";
        case CompositeAlphaMode::PreMultiplied: return "PreMultiplied";
        case CompositeAlphaMode::PostMultiplied: return "PostMultiplied";
        case CompositeAlphaMode::Inherit: return "Inherit";
    }
    return "?";
}

std::string_view debug_name(DeviceType t) {
    switch (t) {
        case DeviceType::Other: return "Other";
        case DeviceType::IntegratedGpu: return "IntegratedGpu";
        case DeviceType::DiscreteGpu: return "DiscreteGpu";
        case DeviceType::VirtualGpu: return "VirtualGpu";
        case DeviceType::Cpu: return "Cpu";
    }
    return "?";
}

std::string describe(const AdapterInfo& info) {
    // Doubled braces print as single ones. Quotes inside the driver's strings are not escaped.
    return fmt::format(
        "AdapterInfo {{ name: \"{}\", vendor: \"{}\", device_type: {}, driver_info: \"{}\", backend: Gl }}",
        info.name, info.vendor, debug_name(info.device_type), info.driver_info);
}

// For colours not yet multiplied by alpha: red 1 at alpha 0.5 over red 0 gives 0.5. Alpha uses
// One, so 0.5 over 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
BlendState BlendState::alpha_blending() {
    return {.color = {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
            .alpha = {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
}

// Colour already carries its alpha, so the source is added unscaled.
BlendState BlendState::premultiplied_alpha_blending() {
    return {.color = {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
            .alpha = {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
}

}  // namespace vesk::gpu
