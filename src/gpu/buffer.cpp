// Buffers: creation, queue writes and mapping for read-back.

#include <algorithm>

#include "gpu/state.h"

namespace vesk::gpu {

namespace {

// Shared by both create functions; null contents leave the storage unfilled. The GL buffer is
// registered in the device state last, once GL has reported no error.
Result<Buffer> make_buffer(DeviceState& s, const BufferDesc& desc, const void* contents) {
    auto what = [&] { return fmt::format("buffer {}", quoted(desc.label)); };
    if (desc.size > s.limits.max_buffer_size)
        return failf("{}: size {} exceeds the limit {}", what(), desc.size, s.limits.max_buffer_size);
    if (has(desc.usage, BufferUsage::MapRead) && has(desc.usage, BufferUsage::MapWrite))
        return failf("{}: MapRead and MapWrite cannot be combined", what());
    // The storage is immutable, so its permitted uses are fixed here. Without the dynamic bit
    // glNamedBufferSubData would fail, both below and in write_buffer; without the read bit
    // map_read could not map the buffer.
    GLbitfield flags = GL_DYNAMIC_STORAGE_BIT;
    if (has(desc.usage, BufferUsage::MapRead)) flags |= GL_MAP_READ_BIT;
    if (has(desc.usage, BufferUsage::MapWrite)) flags |= GL_MAP_WRITE_BIT;
    GLuint name = 0;
    glCreateBuffers(1, &name);
    // GL refuses empty storage; a zero-sized buffer gets four bytes nobody can address.
    glNamedBufferStorage(name, GLsizeiptr(std::max<uint64_t>(desc.size, 4)), nullptr, flags);
    if (contents && desc.size > 0) glNamedBufferSubData(name, 0, GLsizeiptr(desc.size), contents);
    set_label(s, GL_BUFFER, name, desc.label);
    // The GL name is not registered yet, so it has to be deleted here or it would leak.
    if (auto ok = check_gl(s, what); !ok) {
        glDeleteBuffers(1, &name);
        return std::unexpected(ok.error());
    }
    // Records the requested size, not the padded one, so range checks treat an empty buffer as
    // having 0 bytes.
    return Buffer{s.buffers.add(BufferObj{desc.label, name, desc.size, desc.usage, false})};
}

}  // namespace

Result<Buffer> Device::create_buffer(const BufferDesc& desc) const {
    return make_buffer(use(state_), desc, nullptr);
}

// The size comes from contents, and any size set in desc is ignored.
Result<Buffer> Device::create_buffer_init(const BufferDesc& desc, std::span<const std::byte> contents) const {
    BufferDesc sized = desc;
    sized.size = contents.size();
    return make_buffer(use(state_), sized, contents.data());
}

Result<void> Queue::write_buffer(Buffer buffer, uint64_t offset, std::span<const std::byte> data) const {
    use(state_);
    auto* b = state_->buffers.get(buffer.id);
    if (!b) return failf("Queue::write_buffer: {}", state_->buffers.not_live(buffer.id));
    auto what = [&] { return fmt::format("Queue::write_buffer to buffer {}", quoted(b->label)); };
    if (!has(b->usage, BufferUsage::CopyDst)) return failf("{}: the buffer lacks CopyDst usage", what());
    if (b->mapped) return failf("{}: the buffer is mapped", what());
    // Testing the offset first keeps the subtraction from wrapping. With 16 bytes and offset 8
    // there are 8 left, so 12 bytes are refused.
    if (offset > b->size || data.size() > b->size - offset)
        return failf("{}: {} bytes at offset {} overrun its {} bytes", what(), data.size(), offset, b->size);
    if (offset % 4 != 0 || data.size() % 4 != 0)
        return failf("{}: offset and size must be multiples of 4", what());
    // Comes after the checks, so an empty write with a bad handle, usage or offset still reports
    // its error.
    if (data.empty()) return {};
    glNamedBufferSubData(b->name, GLintptr(offset), GLsizeiptr(data.size()), data.data());
    return check_gl(*state_, what);
}

// Maps the whole buffer and returns a view of the driver's memory, not a copy. The span is valid
// until unmap, and write_buffer refuses the buffer for that time.
Result<std::span<const std::byte>> Device::map_read(Buffer buffer) const {
    use(state_);
    auto* b = state_->buffers.get(buffer.id);
    if (!b) return failf("Buffer::map_read: {}", state_->buffers.not_live(buffer.id));
    auto what = [&] { return fmt::format("Buffer::map_read of buffer {}", quoted(b->label)); };
    if (!has(b->usage, BufferUsage::MapRead)) return failf("{}: the buffer lacks MapRead usage", what());
    if (b->mapped) return failf("{}: the buffer is already mapped", what());
    // Returns without setting mapped, so an empty buffer needs no unmap.
    if (b->size == 0) return std::span<const std::byte>{};
    void* p = glMapNamedBufferRange(b->name, 0, GLsizeiptr(b->size), GL_MAP_READ_BIT);
    VESK_TRY(check_gl(*state_, what));
    if (!p) return failf("{}: the driver did not map it", what());
    b->mapped = true;
    return std::span<const std::byte>(static_cast<const std::byte*>(p), size_t(b->size));
}

// Does nothing for a dead handle or a buffer that is not mapped. Spans from map_read must not be
// used after this.
void Device::unmap(Buffer buffer) const {
    use(state_);
    auto* b = state_->buffers.get(buffer.id);
    if (!b || !b->mapped) return;
    glUnmapNamedBuffer(b->name);
    b->mapped = false;
}

}  // namespace vesk::gpu
