#include "globe/cap_worker.h"

#include <system_error>
#include <thread>

namespace vesk::globe {

struct CapChannel {
    std::mutex mutex;
    std::optional<GlobeCapResult> message;
    bool sender_alive = true;
};

namespace {

// Marks the channel's sender gone when the worker ends, whether it sent or not.
struct Sender {
    explicit Sender(std::shared_ptr<CapChannel> c) : channel(std::move(c)) {}
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    std::shared_ptr<CapChannel> channel;
    ~Sender() {
        std::lock_guard lock(channel->mutex);
        channel->sender_alive = false;
    }
    void send(GlobeCapResult result) {
        std::lock_guard lock(channel->mutex);
        channel->message = std::move(result);
    }
};

}  // namespace

CapBuilder standard_cap_builder() {
    return [](const Terrain& terrain, const CapRequest& r) {
        return GlobeCap::build(terrain, r.focus, r.altitude_m, r.aspect, r.fov_y);
    };
}

CapReceiver::Poll CapReceiver::try_receive(std::optional<GlobeCapResult>& out) {
    std::lock_guard lock(channel_->mutex);
    if (channel_->message) {
        out = std::move(channel_->message);
        channel_->message.reset();
        return Poll::Ready;
    }
    return channel_->sender_alive ? Poll::Empty : Poll::SenderGone;
}

Result<CapReceiver> start_cap_worker(TerrainRef terrain, const CapRequest& request, CapBuilder builder,
                                     const ThreadStart& start) {
    auto channel = std::make_shared<CapChannel>();
    try {
        // Detached: the worker owns all it touches, and a result nobody waits for is dropped.
        start([terrain = std::move(terrain), request, builder = std::move(builder),
               sender = std::make_unique<Sender>(channel)]() mutable {
            // A build that fails ends the worker without a message; the receiver sees the
            // sender gone and the renderer starts a new worker when the cap is still stale.
            try {
                GlobeCapResult result{builder(*terrain, request), request.altitude_m, request.ground_m};
                sender->send(std::move(result));
            } catch (...) {
            }
            terrain.reset();
            sender.reset();
        }).detach();
    } catch (const std::system_error& e) {
        return failf("поток сборки шапки не запущен: {}", e.what());
    }
    return CapReceiver(std::move(channel));
}

}  // namespace vesk::globe
