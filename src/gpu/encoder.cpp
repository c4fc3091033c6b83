// Command encoders and render passes record commands; the queue runs them in order.

#include "gpu/recording.h"

namespace vesk::gpu {

namespace {

// The spare storage the device keeps: enough for a few recordings in flight at once.
constexpr size_t MAX_SPARE_RECORDINGS = 4;

// Whether a command may be recorded now; the first misuse becomes the recording's error.
bool may_record(Recording& r, bool in_pass, const char* name) {
    // The first error wins: later commands are dropped silently and the original message is kept
    // for finish to return.
    if (r.error) return false;
    // This test also protects `storage`, which submit moves out of a finished recording.
    if (r.finished) {
        r.error = Error{fmt::format("command encoder {}: {} after finish", quoted(r.label), name), {}};
        return false;
    }
    // `in_pass` is the place the command requires, so one comparison catches a draw outside a pass
    // and a copy inside one.
    if (r.in_pass != in_pass) {
        r.error = Error{fmt::format("command encoder {}: {} {}", quoted(r.label), name,
                                    in_pass ? "outside a render pass" : "inside an open render pass"),
                        {}};
        return false;
    }
    return true;
}

void record(Recording& r, const Command& c, bool in_pass, const char* name) {
    if (may_record(r, in_pass, name)) r.storage->commands.push_back(c);
}

}  // namespace

// Takes the storage returned last. It was cleared on its way back, so it can be filled at once.
std::unique_ptr<RecordingStorage> take_storage(DeviceState& s) {
    if (s.spare_recordings.empty()) return std::make_unique<RecordingStorage>();
    auto storage = std::move(s.spare_recordings.back());
    s.spare_recordings.pop_back();
    return storage;
}

// Null storage is normal here: after submit has taken it, the recording's destructor comes by with
// nothing to return. Beyond four spares the storage is simply freed.
void give_back_storage(DeviceState& s, std::unique_ptr<RecordingStorage> storage) {
    if (!storage || s.spare_recordings.size() >= MAX_SPARE_RECORDINGS) return;
    storage->clear();
    s.spare_recordings.push_back(std::move(storage));
}

// Recovers the storage of recordings that were dropped without being submitted.
Recording::~Recording() {
    if (device) give_back_storage(*device, std::move(storage));
}

// The encoder, its passes and the finished command buffer all share this one Recording, so state
// set through one is seen by the others.
CommandEncoder Device::create_command_encoder(std::string label) const {
    CommandEncoder e;
    e.rec_ = std::make_shared<Recording>();
    e.rec_->device = state_;
    e.rec_->label = std::move(label);
    e.rec_->storage = take_storage(*state_);
    return e;
}

// A pass is returned even when beginning it was refused. The stored error then makes its commands
// do nothing, and the caller learns of it from finish.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDesc& desc) {
    Recording& r = *rec_;
    if (may_record(r, false, "begin_render_pass")) {
        RecordingStorage& st = *r.storage;
        // Assigning into a kept entry reuses its label and attachment room.
        if (st.pass_count < st.passes.size())
            st.passes[st.pass_count] = desc;
        else
            st.passes.push_back(desc);
        // The command holds an index, which stays valid when `passes` grows and moves its entries.
        // `pass_count` is the number in use, and `passes` may be longer: with three kept entries
        // and a count of 0, entry 0 is overwritten and the count becomes 1.
        st.commands.push_back(CmdBeginPass{st.pass_count++});
    }
    r.in_pass = true;
    return RenderPass(rec_);
}

void CommandEncoder::copy_texture_to_buffer(const ImageCopyTexture& src, const ImageCopyBuffer& dst, Extent3d size) {
    record(*rec_, CmdCopyTextureToBuffer{src, dst, size}, false, "copy_texture_to_buffer");
}

void CommandEncoder::copy_buffer_to_buffer(Buffer src, uint64_t src_offset, Buffer dst, uint64_t dst_offset,
                                           uint64_t size) {
    record(*rec_, CmdCopyBufferToBuffer{src, src_offset, dst, dst_offset, size}, false, "copy_buffer_to_buffer");
}

void CommandEncoder::copy_texture_to_texture(const ImageCopyTexture& src, const ImageCopyTexture& dst, Extent3d size) {
    record(*rec_, CmdCopyTextureToTexture{src, dst, size}, false, "copy_texture_to_texture");
}

// Hands out the recording itself, not a copy. An open pass is an error, so each RenderPass must be
// ended or destroyed before this call.
Result<CommandBuffer> CommandEncoder::finish() {
    if (rec_->in_pass && !rec_->error)
        rec_->error = Error{fmt::format("command encoder {}: finish with a render pass open", quoted(rec_->label)), {}};
    // Set on failure too, so the encoder takes no further commands either way.
    rec_->finished = true;
    if (rec_->error) return std::unexpected(*rec_->error);
    return rec_;
}

RenderPass::RenderPass(std::shared_ptr<Recording> rec) : rec_(std::move(rec)) {}
// Leaves the source without a recording, so its destructor does not end the pass a second time.
RenderPass::RenderPass(RenderPass&& other) noexcept : rec_(std::move(other.rec_)) {}
// Leaving the scope closes the pass, which lets the encoder record copies or another pass again.
RenderPass::~RenderPass() { end(); }

// Can be called repeatedly: the first call drops the recording, and later calls return at once.
void RenderPass::end() {
    if (!rec_) return;
    if (rec_->in_pass) record(*rec_, CmdEndPass{}, true, "end");
    rec_->in_pass = false;
    rec_.reset();
}

// The `return` leaves the calling method, so commands on an ended pass are ignored without an
// error. Commands with several fields need extra parentheses at the call, because the preprocessor
// splits arguments at commas inside braces.
#define VESK_PASS_RECORD(cmd, name)                                                              \
    do {                                                                                          \
        if (!rec_) return;                                                                        \
        record(*rec_, cmd, true, name);                                                           \
    } while (0)

void RenderPass::set_pipeline(RenderPipeline pipeline) {
    VESK_PASS_RECORD(CmdSetPipeline{pipeline}, "RenderPass::set_pipeline");
}
void RenderPass::set_bind_group(uint32_t index, BindGroup group, std::span<const uint32_t> offsets) {
    // The check is made directly instead of through the macro, since the offsets must not be
    // stored when the command is refused.
    if (!rec_ || !may_record(*rec_, true, "RenderPass::set_bind_group")) return;
    RecordingStorage& st = *rec_->storage;
    // All dynamic offsets share one array and the command keeps a start and a count. With 3
    // already stored, 2 new ones give start 3 and count 2. They are copied, so the caller's span
    // may end after this call.
    const auto first = uint32_t(st.offsets.size());
    st.offsets.insert(st.offsets.end(), offsets.begin(), offsets.end());
    st.commands.push_back(CmdSetBindGroup{index, group, first, uint32_t(offsets.size())});
}
void RenderPass::set_vertex_buffer(uint32_t slot, Buffer buffer, uint64_t offset) {
    VESK_PASS_RECORD((CmdSetVertexBuffer{slot, buffer, offset}), "RenderPass::set_vertex_buffer");
}
void RenderPass::set_index_buffer(Buffer buffer, IndexFormat format, uint64_t offset) {
    VESK_PASS_RECORD((CmdSetIndexBuffer{buffer, format, offset}), "RenderPass::set_index_buffer");
}
void RenderPass::set_viewport(float x, float y, float w, float h, float min_depth, float max_depth) {
    VESK_PASS_RECORD((CmdSetViewport{x, y, w, h, min_depth, max_depth}), "RenderPass::set_viewport");
}
void RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    VESK_PASS_RECORD((CmdSetScissor{x, y, w, h}), "RenderPass::set_scissor_rect");
}
void RenderPass::set_blend_constant(Color color) {
    VESK_PASS_RECORD(CmdSetBlendConstant{color}, "RenderPass::set_blend_constant");
}
void RenderPass::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex, uint32_t first_instance) {
    VESK_PASS_RECORD((CmdDraw{vertex_count, instance_count, first_vertex, first_instance}), "RenderPass::draw");
}
void RenderPass::draw_indexed(uint32_t index_count, uint32_t instance_count, uint32_t first_index,
                              int32_t base_vertex, uint32_t first_instance) {
    VESK_PASS_RECORD((CmdDrawIndexed{index_count, instance_count, first_index, base_vertex, first_instance}),
                     "RenderPass::draw_indexed");
}
// Only records the request; it takes effect when the queue runs the commands.
void RenderPass::flush() { VESK_PASS_RECORD(CmdFlush{}, "RenderPass::flush"); }

#undef VESK_PASS_RECORD

Result<void> Queue::submit(std::shared_ptr<Recording> buffer) const {
    std::shared_ptr<Recording> one[] = {std::move(buffer)};
    return submit(one);
}

// Runs the buffers in order and stops at the first failure. Earlier ones have then already run,
// and later ones stay unsubmitted.
Result<void> Queue::submit(std::span<const std::shared_ptr<Recording>> buffers) const {
    for (const auto& rec : buffers) {
        if (!rec || !rec->finished) return fail("Queue::submit: a command buffer is not finished");
        // Commands name objects by ids that are looked up in one device's tables, so they mean
        // nothing on another device.
        if (rec->device != state_)
            return failf("Queue::submit: command buffer {} belongs to another device", quoted(rec->label));
        if (rec->submitted)
            return failf("Queue::submit: command buffer {} was submitted before", quoted(rec->label));
        // Marked before running, so a recording that fails cannot be submitted again; its storage
        // is given away either way.
        rec->submitted = true;
        DeviceState& s = use(state_);
        auto ran = execute(s, *rec);
        // The commands are spent: their room goes to the next recording.
        give_back_storage(s, std::move(rec->storage));
        // The result is examined only now so that the storage goes back even when execution
        // failed.
        VESK_TRY(ran);
    }
    return {};
}

}  // namespace vesk::gpu
