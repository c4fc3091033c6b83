// Bind group layouts, bind groups and pipeline layouts.

#include <algorithm>

#include "gpu/state.h"

namespace vesk::gpu {

namespace {

// Together with is_sampler this sorts binding types into three classes: a type that is in neither
// is handled as a texture view.
bool is_buffer(BindingType t) {
    return t == BindingType::UniformBuffer || t == BindingType::StorageBuffer ||
           t == BindingType::ReadOnlyStorageBuffer;
}

bool is_sampler(BindingType t) {
    return t == BindingType::FilteringSampler || t == BindingType::NonFilteringSampler ||
           t == BindingType::ComparisonSampler;
}

// Names what the caller supplied, for the mismatch messages; expected_kind names what the layout
// asks for in the same words.
const char* resource_kind(const BindingResource& r) {
    if (std::holds_alternative<BufferBinding>(r)) return "a buffer";
    if (std::holds_alternative<TextureView>(r)) return "a texture view";
    return "a sampler";
}

const char* expected_kind(BindingType t) {
    if (is_buffer(t)) return "a buffer";
    if (is_sampler(t)) return "a sampler";
    return "a texture view";
}

}  // namespace

// Works on a copy of the entries: sorts it, checks and completes each entry, then checks the
// texture-to-sampler links. The stored list is therefore ordered by binding, free of duplicates
// and has its default dimensions filled in, which create_bind_group and same_entries build on.
Result<BindGroupLayout> Device::create_bind_group_layout(const BindGroupLayoutDesc& desc) const {
    use(state_);
    auto what = [&] { return fmt::format("bind group layout {}", quoted(desc.label)); };
    auto entries = desc.entries;
    // Sorting puts equal bindings next to each other, so comparing with the previous entry finds
    // every duplicate: 2, 0, 2 becomes 0, 2, 2 and fails at the third entry.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.binding < b.binding; });
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& e = entries[i];
        if (e.binding >= BINDINGS_PER_GROUP)
            return failf("{}: binding {} is outside 0..{}", what(), e.binding, BINDINGS_PER_GROUP - 1);
        if (i > 0 && entries[i - 1].binding == e.binding)
            return failf("{}: binding {} appears twice", what(), e.binding);
        // The default is resolved here because create_bind_group compares this field directly with
        // the dimension of the view.
        if (e.type == BindingType::Texture && e.view_dimension == TextureViewDimension::Undefined)
            e.view_dimension = TextureViewDimension::D2;
    }
    // A separate pass, since a texture may name a sampler with a higher binding number, as the
    // blit layout does with texture 0 and sampler 1. Textures that name no sampler are skipped and
    // get theirs when the group is made.
    for (const auto& e : entries) {
        if (e.type != BindingType::Texture || !e.sampler) continue;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const auto& o) { return o.binding == *e.sampler; });
        if (it == entries.end() || !is_sampler(it->type))
            return failf("{}: texture binding {} names binding {} as its sampler, which is not a sampler",
                         what(), e.binding, *e.sampler);
    }
    return BindGroupLayout{state_->group_layouts.add(BindGroupLayoutObj{desc.label, std::move(entries)})};
}

// Checks the given resources against the layout and records their GL names, ranges and handles in
// a BindGroupObj. The object is added to the device state at the very end, so a failed check
// leaves nothing registered.
Result<BindGroup> Device::create_bind_group(const BindGroupDesc& desc) const {
    DeviceState& s = use(state_);
    auto what = [&] { return fmt::format("bind group {}", quoted(desc.label)); };
    auto* layout = s.group_layouts.get(desc.layout.id);
    if (!layout) return failf("{}: {}", what(), s.group_layouts.not_live(desc.layout.id));
    // Refuses entries the layout does not know. With the lookup below, which refuses missing and
    // repeated ones, the two sets of bindings must match exactly, though the caller may list them
    // in any order.
    for (const auto& e : desc.entries)
        if (std::none_of(layout->entries.begin(), layout->entries.end(),
                         [&](const auto& le) { return le.binding == e.binding; }))
            return failf("{}: binding {} is not in layout {}", what(), e.binding, quoted(layout->label));

    BindGroupObj g{desc.label, layout->entries, {}, 0, {}, {}};
    // Returns null both for an absent binding and for one given twice, which is why the error
    // message names both cases.
    auto find_entry = [&](uint32_t binding) -> const BindGroupEntry* {
        const BindGroupEntry* found = nullptr;
        for (const auto& e : desc.entries)
            if (e.binding == binding) {
                if (found) return nullptr;
                found = &e;
            }
        return found;
    };
    // Follows the layout's order and not the caller's, so g.resources ends up sorted by binding
    // with one element per layout entry.
    for (const auto& le : layout->entries) {
        const BindGroupEntry* e = find_entry(le.binding);
        if (!e) return failf("{}: binding {} is missing or given twice", what(), le.binding);
        auto at = [&] { return fmt::format("{}: binding {}", what(), le.binding); };
        BoundResource r{le.type, le.binding};
        if (is_buffer(le.type)) {
            auto* bb = std::get_if<BufferBinding>(&e->resource);
            if (!bb) return failf("{} expects {}, got {}", at(), expected_kind(le.type), resource_kind(e->resource));
            auto* b = s.buffers.get(bb->buffer.id);
            if (!b) return failf("{}: {}", at(), s.buffers.not_live(bb->buffer.id));
            bool uniform = le.type == BindingType::UniformBuffer;
            if (!has(b->usage, uniform ? BufferUsage::Uniform : BufferUsage::Storage))
                return failf("{}: buffer {} lacks {} usage", at(), quoted(b->label), uniform ? "Uniform" : "Storage");
            // A size of 0 means the rest of the buffer: offset 64 in 256 bytes gives 192. The min
            // keeps the unsigned subtraction from wrapping when the offset is past the end; size
            // then becomes 0 and the next test refuses it.
            uint64_t size = bb->size ? bb->size : b->size - std::min(bb->offset, b->size);
            // Compares with the space left instead of adding offset and size, because that sum
            // could wrap for a huge size. The offset test must come first to keep the subtraction
            // valid. An offset exactly at the end leaves size 0 and is refused too.
            if (bb->offset > b->size || size > b->size - bb->offset || size == 0)
                return failf("{}: range {}+{} outside buffer {} of {} bytes", at(), bb->offset, size,
                             quoted(b->label), b->size);
            if (bb->offset % s.limits.min_uniform_buffer_offset_alignment != 0)
                return failf("{}: offset {} is not a multiple of {}", at(), bb->offset,
                             s.limits.min_uniform_buffer_offset_alignment);
            if (uniform && size > s.limits.max_uniform_buffer_binding_size)
                return failf("{}: {} bytes exceed the uniform binding limit", at(), size);
            // Checked on the resolved size, so a binding that takes the rest of the buffer must
            // also reach the layout's minimum.
            if (size < le.min_binding_size)
                return failf("{}: {} bytes, the layout needs at least {}", at(), size, le.min_binding_size);
            r.name = b->name;
            r.offset = bb->offset;
            r.size = size;
            r.dynamic = le.has_dynamic_offset;
            // The count is kept with the group, beside the dynamic flag on the individual
            // resource.
            if (r.dynamic) ++g.dynamic_count;
            g.buffers.push_back(bb->buffer);
        } else if (is_sampler(le.type)) {
            auto* sh = std::get_if<Sampler>(&e->resource);
            if (!sh) return failf("{} expects {}, got {}", at(), expected_kind(le.type), resource_kind(e->resource));
            auto* sm = s.samplers.get(sh->id);
            if (!sm) return failf("{}: {}", at(), s.samplers.not_live(sh->id));
            bool want_compare = le.type == BindingType::ComparisonSampler;
            // Must agree in both directions: a comparison sampler is refused in an ordinary slot
            // just as an ordinary one is in a comparison slot.
            if (sm->comparison != want_compare)
                return failf("{}: sampler {} {} a comparison sampler", at(), quoted(sm->label),
                             want_compare ? "is not" : "is");
            // The restriction goes one way: a filtering slot accepts a sampler that does not
            // filter.
            if (le.type == BindingType::NonFilteringSampler && sm->filtering)
                return failf("{}: sampler {} filters, the layout wants a non-filtering one", at(), quoted(sm->label));
            r.name = sm->name;
        } else {
            auto* vh = std::get_if<TextureView>(&e->resource);
            if (!vh) return failf("{} expects {}, got {}", at(), expected_kind(le.type), resource_kind(e->resource));
            auto* v = s.views.get(vh->id);
            if (!v) return failf("{}: {}", at(), s.views.not_live(vh->id));
            auto* t = s.textures.get(v->texture.id);
            // A view handle can still be live after its texture was released, so the texture is
            // looked up separately and a zero GL name is refused as well.
            if (!t || v->name == 0)
                return failf("{}: the texture of view {} is not live (released)", at(), quoted(v->label));
            if (!has(t->desc.usage, TextureUsage::TextureBinding))
                return failf("{}: texture {} lacks TextureBinding usage", at(), quoted(t->desc.label));
            if (v->dimension != le.view_dimension)
                return failf("{}: view {} has another dimension than the layout's", at(), quoted(v->label));
            if ((t->desc.sample_count > 1) != le.multisampled)
                return failf("{}: view {} multisampling does not match the layout", at(), quoted(v->label));
            bool depth = is_depth_format(v->format);
            bool integer = gl_format(v->format)->integer;
            // Depth takes depth formats alone, Float takes formats that are neither depth nor
            // integer, and UnfilterableFloat takes anything but integer, depth included. The
            // remaining sample types need an integer format.
            bool fits = le.sample_type == TextureSampleType::Depth      ? depth
                        : le.sample_type == TextureSampleType::Float     ? !depth && !integer
                        : le.sample_type == TextureSampleType::UnfilterableFloat ? !integer
                                                                         : integer;
            if (!fits)
                return failf("{}: view {} of format {} does not fit the layout's sample type", at(),
                             quoted(v->label), format_name(v->format));
            r.name = v->name;
            g.views.push_back(*vh);
        }
        g.resources.push_back(r);
    }
    // Each texture takes the sampler it is sampled with (GLSL combines the two).
    for (auto& r : g.resources) {
        // Runs after all resources are collected, because a texture's sampler may have a higher
        // binding and would not have been recorded yet.
        if (r.type != BindingType::Texture) continue;
        // The result can be dereferenced without a check: each resource was made from an entry of
        // this same layout.
        const auto& le = *std::find_if(layout->entries.begin(), layout->entries.end(),
                                       [&](const auto& x) { return x.binding == r.binding; });
        // A sampler named by the layout wins; otherwise the texture takes the sampler with the
        // lowest binding in the group. Without any sampler the field keeps its initial value.
        for (const auto& o : g.resources)
            if (is_sampler(o.type) && (le.sampler ? o.binding == *le.sampler : true)) {
                r.sampler = o.name;
                break;
            }
    }
    return BindGroup{s.groups.add(std::move(g))};
}

// Compares position by position, so both lists must be in binding order, as
// create_bind_group_layout stores them. Any difference in a field makes the lists unequal,
// including the sampler a texture is paired with.
bool same_entries(const std::vector<BindGroupLayoutEntry>& a, const std::vector<BindGroupLayoutEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.binding != y.binding || x.visibility != y.visibility || x.type != y.type ||
            x.has_dynamic_offset != y.has_dynamic_offset || x.min_binding_size != y.min_binding_size ||
            x.sample_type != y.sample_type || x.view_dimension != y.view_dimension ||
            x.multisampled != y.multisampled || x.sampler != y.sampler)
            return false;
    }
    return true;
}

// Stores the handles of the group layouts, not copies of their entries, after checking that each
// one is live at this moment. An empty list passes.
Result<PipelineLayout> Device::create_pipeline_layout(const PipelineLayoutDesc& desc) const {
    auto what = [&] { return fmt::format("pipeline layout {}", quoted(desc.label)); };
    if (desc.bind_group_layouts.size() > state_->limits.max_bind_groups)
        return failf("{}: {} bind groups exceed the limit {}", what(), desc.bind_group_layouts.size(),
                     state_->limits.max_bind_groups);
    for (size_t i = 0; i < desc.bind_group_layouts.size(); ++i)
        if (!state_->group_layouts.get(desc.bind_group_layouts[i].id))
            return failf("{}: bind group layout {}: {}", what(), i,
                         state_->group_layouts.not_live(desc.bind_group_layouts[i].id));
    return PipelineLayout{state_->pipeline_layouts.add(PipelineLayoutObj{desc.label, desc.bind_group_layouts})};
}

}  // namespace vesk::gpu
