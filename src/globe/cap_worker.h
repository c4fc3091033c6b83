#pragma once
// The cap builder thread: one detached worker builds a cap and hands it back over a
// one-message channel that the main thread polls without waiting.

#include <functional>
#include <mutex>
#include <optional>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "core/thread_start.h"
#include "globe/globe_cap.h"

namespace vesk::globe {

struct GlobeCapResult {
    GlobeCap cap;
    double altitude_m = 0.0;  // the camera's, as the worker was started with
    double ground_m = 0.0;
};

struct CapRequest {
    DVec3 focus{0.0, 0.0, 1.0};
    double altitude_m = 0.0;
    double ground_m = 0.0;
    float aspect = 1.0f;
    float fov_y = 1.0f;
};

// How a worker builds its cap; tests pass slow or failing builders.
using CapBuilder = std::function<GlobeCap(const Terrain&, const CapRequest&)>;
CapBuilder standard_cap_builder();

struct CapChannel;

// The main thread's end of a worker's channel.
class CapReceiver {
public:
    enum class Poll { Empty, Ready, SenderGone };
    explicit CapReceiver(std::shared_ptr<CapChannel> channel) : channel_(std::move(channel)) {}
    // Takes the result when it is there; SenderGone when the worker ended without one.
    Poll try_receive(std::optional<GlobeCapResult>& out);

private:
    std::shared_ptr<CapChannel> channel_;
};

// Starts a detached worker that owns its terrain handle and sender; the result is dropped
// when the receiver is gone by then. A thread that cannot be started is an error (the
// builder never runs).
Result<CapReceiver> start_cap_worker(TerrainRef terrain, const CapRequest& request, CapBuilder builder,
                                     const ThreadStart& start = start_thread);

}  // namespace vesk::globe
