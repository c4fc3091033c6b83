#pragma once
// Internal: the commands a command encoder records, run by Queue::submit.

#include <variant>

#include "gpu/state.h"

namespace vesk::gpu {

// Commands are small plain values; what has heap parts (a pass's description, dynamic
// offsets) sits in the recording's side lists and the command holds its index.
struct CmdBeginPass { uint32_t pass; };  // index into RecordingStorage::passes
struct CmdEndPass {};
struct CmdSetPipeline { RenderPipeline pipeline; };
struct CmdSetBindGroup { uint32_t index; BindGroup group; uint32_t first_offset, offset_count; };
struct CmdSetVertexBuffer { uint32_t slot; Buffer buffer; uint64_t offset; };
struct CmdSetIndexBuffer { Buffer buffer; IndexFormat format; uint64_t offset; };
struct CmdSetViewport { float x, y, w, h, min_depth, max_depth; };
struct CmdSetScissor { uint32_t x, y, w, h; };
struct CmdSetBlendConstant { Color color; };
struct CmdDraw { uint32_t vertex_count, instance_count, first_vertex, first_instance; };
struct CmdDrawIndexed { uint32_t index_count, instance_count, first_index; int32_t base_vertex; uint32_t first_instance; };
struct CmdCopyTextureToBuffer { ImageCopyTexture src; ImageCopyBuffer dst; Extent3d size; };
struct CmdCopyBufferToBuffer { Buffer src; uint64_t src_offset; Buffer dst; uint64_t dst_offset; uint64_t size; };
struct CmdCopyTextureToTexture { ImageCopyTexture src; ImageCopyTexture dst; Extent3d size; };
struct CmdFlush {};

using Command = std::variant<CmdBeginPass, CmdEndPass, CmdSetPipeline, CmdSetBindGroup, CmdSetVertexBuffer,
                             CmdSetIndexBuffer, CmdSetViewport, CmdSetScissor, CmdSetBlendConstant, CmdDraw,
                             CmdDrawIndexed, CmdCopyTextureToBuffer, CmdCopyBufferToBuffer, CmdCopyTextureToTexture,
                             CmdFlush>;

// The API name of a command ("RenderPass::draw_indexed"), for messages.
const char* command_name(const Command& c);

// The growing parts of a recording. The device keeps them between recordings, so a frame's
// encoder records into room earlier frames made: no allocation per command once it is warm.
struct RecordingStorage {
    std::vector<Command> commands;
    // Pass descriptions; entries past pass_count are old ones kept for their room.
    std::vector<RenderPassDesc> passes;
    uint32_t pass_count = 0;
    std::vector<uint32_t> offsets;  // dynamic offsets of every set_bind_group, in order

    void clear() {
        commands.clear();
        pass_count = 0;
        offsets.clear();
    }
};

struct Recording {
    std::shared_ptr<DeviceState> device;
    std::string label;
    std::unique_ptr<RecordingStorage> storage;
    std::optional<Error> error;  // first recording error
    bool in_pass = false;
    bool finished = false;
    bool submitted = false;

    Recording() = default;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording();  // hands the storage back to the device
};

// Storage for a new recording: a spare one of the device's, else a fresh one.
std::unique_ptr<RecordingStorage> take_storage(DeviceState& s);
// Empties the storage and keeps it for a later recording.
void give_back_storage(DeviceState& s, std::unique_ptr<RecordingStorage> storage);

// Runs a finished recording; stops at the first error, leaving the GL state at its defaults.
Result<void> execute(DeviceState& s, const Recording& rec);

// Copies; GL errors are left for the caller's check.
Result<void> run_copy(DeviceState& s, const CmdCopyTextureToBuffer& c, const char* name);
Result<void> run_copy(DeviceState& s, const CmdCopyBufferToBuffer& c, const char* name);
Result<void> run_copy(DeviceState& s, const CmdCopyTextureToTexture& c, const char* name);

}  // namespace vesk::gpu
