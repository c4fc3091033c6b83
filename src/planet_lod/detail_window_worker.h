#pragma once
// The "detail-window" thread and its frame side: the frame says where the camera looks and at
// which scale once per frame, and takes finished windows without waiting. Requests are
// debounced (0.7 s between requests, 0.3 s away from the good zone) and coalesced (only the
// newest queued one is built); one request is outstanding at a time.

#include <functional>
#include <optional>

#include "core/clock.h"
#include "core/smart_ptr.h"
#include "planet_lod/detail_window.h"

namespace vesk::planet_lod {

inline constexpr uint64_t WORKER_CACHE_BYTES = 268'435'456;  // 256 MiB
inline constexpr double NO_REQUEST_ABOVE_LAT = 80.0;
inline constexpr double GOOD_ZONE_SPAN_SHARE = 0.22;
inline constexpr double REQUEST_GAP_SECS = 0.7;
inline constexpr double AWAY_SECS = 0.3;

struct DetailRequest {
    DVec3 direction{0.0, 1.0, 0.0};
    double metres_per_texel = 1.0;
};

// Builds one window for a request (on the worker thread).
using DetailBuilder = std::function<DetailWindow(const DetailRequest&)>;

struct DetailChannels;

class DetailWindowWorker {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the thread on the pack, with its own 256 MiB tile cache.
    static DetailWindowWorker start(std::shared_ptr<const VeskPack> pack);
    // Starts the thread with another builder (tests and benchmarks).
    static DetailWindowWorker start_with(DetailBuilder builder);

    DetailWindowWorker(DetailWindowWorker&&) noexcept;
    DetailWindowWorker& operator=(DetailWindowWorker&&) noexcept;
    ~DetailWindowWorker();  // closes the request channel and waits for the thread

    // Once per frame: a window finished since the last call, if any; sends a new request when
    // the focus left the current window's good zone or the scale changed too much.
    std::optional<DetailWindow> update(const DVec3& focus, double wanted, Clock::time_point now = Clock::now());

    bool has_window = false;
    DVec3 centre{0.0, 1.0, 0.0};
    double metres_per_texel = 0.0;
    float u_min = 0.0f, v_min = 0.0f, u_span = 0.0f, v_span = 0.0f;
    Clock::time_point last_request{};
    std::optional<Clock::time_point> away_since;
    bool in_flight = false;
    uint64_t requests_sent = 0;

private:
    DetailWindowWorker() = default;
    std::shared_ptr<DetailChannels> channels_;
};

}  // namespace vesk::planet_lod
