#pragma once
// Internal: the commands a command encoder records, run by Queue::submit.

#include <variant>

#include "gpu/state.h"

namespace vesk::gpu {

struct CmdBeginPass { RenderPassDesc desc; };
struct CmdEndPass {};
struct CmdSetPipeline { RenderPipeline pipeline; };
struct CmdSetBindGroup { uint32_t index; BindGroup group; std::vector<uint32_t> offsets; };
struct CmdSetVertexBuffer { uint32_t slot; Buffer buffer; uint64_t offset; };
struct CmdSetIndexBuffer { Buffer buffer; IndexFormat format; uint64_t offset; };
struct CmdSetViewport { float x, y, w, h, min_depth, max_depth; };
struct CmdSetScissor { uint32_t x, y, w, h; };
struct CmdSetBlendConstant { Color color; };
struct CmdDraw { uint32_t vertex_count, instance_count, first_vertex, first_instance; };
struct CmdDrawIndexed { uint32_t index_count, instance_count, first_index; int32_t base_vertex; uint32_t first_instance; };
struct CmdCopyTextureToBuffer { ImageCopyTexture src; ImageCopyBuffer dst; Extent3d size; };
struct CmdCopyBufferToBuffer { Buffer src; uint64_t src_offset; Buffer dst; uint64_t dst_offset; uint64_t size; };

using Command = std::variant<CmdBeginPass, CmdEndPass, CmdSetPipeline, CmdSetBindGroup, CmdSetVertexBuffer,
                             CmdSetIndexBuffer, CmdSetViewport, CmdSetScissor, CmdSetBlendConstant, CmdDraw,
                             CmdDrawIndexed, CmdCopyTextureToBuffer, CmdCopyBufferToBuffer>;

struct Recording {
    std::shared_ptr<DeviceState> device;
    std::string label;
    std::vector<Command> commands;
    std::optional<Error> error;  // first recording error
    bool in_pass = false;
    bool finished = false;
    bool submitted = false;
};

// Runs a finished recording; stops at the first error, leaving the GL state at its defaults.
Result<void> execute(DeviceState& s, const Recording& rec);

Result<void> run_copy(DeviceState& s, const CmdCopyTextureToBuffer& c, const std::string& what);
Result<void> run_copy(DeviceState& s, const CmdCopyBufferToBuffer& c, const std::string& what);

}  // namespace vesk::gpu
