/*
 * Builds detail windows on a background thread so that the frame loop never waits for one. The
 * frame calls `update`, which collects a finished window, judges whether it still suits the focus
 * and scale, and queues a request when it does not. The thread waits on the condition variable,
 * takes the newest request, builds without the lock and pushes the result. The destructor closes
 * the channels and joins the thread.
 */
#include "planet_lod/detail_window_worker.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <glm/geometric.hpp>
#include <pthread.h>

#include "core/result.h"
#include "planet_lod/low_priority.h"
#include "geo/sphere.h"

namespace vesk::planet_lod {

// The two channels between the frame and the thread, and the thread itself.
struct DetailChannels {
    // Guards both queues and `closed`, but not `thread`, which the owner alone handles.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<DetailRequest> requests;
    std::deque<DetailWindow> results;
    bool closed = false;
    std::thread thread;
};

namespace {

void run(const std::shared_ptr<DetailChannels>& ch, const DetailBuilder& build) {
    pthread_setname_np(pthread_self(), "detail-window");
    lower_thread_priority();
    while (true) {
        DetailRequest req;
        {
            std::unique_lock lock(ch->mutex);
            ch->wake.wait(lock, [&] { return ch->closed || !ch->requests.empty(); });
            if (ch->closed) return;
            req = ch->requests.back();  // older queued requests are dropped unanswered
            ch->requests.clear();
        }
        // Runs unlocked, so `update` can take the mutex while a build is under way.
        DetailWindow w = build(req);
        std::lock_guard lock(ch->mutex);
        // The owner may have closed during the build; the window is then discarded.
        if (ch->closed) return;
        ch->results.push_back(std::move(w));
    }
}

// Negative spans count as zero, for a caller whose `now` lies before a stored time.
double seconds(DetailWindowWorker::Clock::duration d) { return std::max(std::chrono::duration<double>(d).count(), 0.0); }

}  // namespace

DetailWindowWorker DetailWindowWorker::start(std::shared_ptr<const VeskPack> pack) {
    // The builder owns the cache, so tiles stay available from one request to the next.
    std::shared_ptr<TileCache> cache(new TileCache(TileCache::create(WORKER_CACHE_BYTES)));
    return start_with([pack = std::move(pack), cache](const DetailRequest& r) {
        return build_detail_window(*pack, *cache, r.direction, r.metres_per_texel);
    });
}

DetailWindowWorker DetailWindowWorker::start_with(DetailBuilder builder) {
    DetailWindowWorker w;
    w.channels_ = std::make_shared<DetailChannels>();
    // Backdated so that the request gap does not delay the first request of a new worker.
    w.last_request = Clock::now() - std::chrono::seconds(60);
    try {
        w.channels_->thread = std::thread([ch = w.channels_, b = std::move(builder)] { run(ch, b); });
    } catch (const std::system_error&) {
        VESK_ASSERT(false, "не удалось запустить поток detail-window");
    }
    return w;
}

DetailWindowWorker::DetailWindowWorker(DetailWindowWorker&&) noexcept = default;
DetailWindowWorker& DetailWindowWorker::operator=(DetailWindowWorker&&) noexcept = default;

DetailWindowWorker::~DetailWindowWorker() {
    // A moved-from worker has no channels and nothing to stop.
    if (!channels_) return;
    {
        std::lock_guard lock(channels_->mutex);
        // Set under the mutex so the thread cannot miss it between testing the condition and going
        // to sleep. The join then waits for any build still running.
        channels_->closed = true;
    }
    channels_->wake.notify_all();
    if (channels_->thread.joinable()) channels_->thread.join();
}

std::optional<DetailWindow> DetailWindowWorker::update(const DVec3& focus, double wanted, Clock::time_point now) {
    std::optional<DetailWindow> got;
    {
        std::lock_guard lock(channels_->mutex);
        if (!channels_->results.empty()) {
            got = std::move(channels_->results.front());
            channels_->results.pop_front();
        }
    }
    if (got) {
        has_window = true;
        centre = got->centre;
        metres_per_texel = got->metres_per_texel;
        u_min = got->u_min, v_min = got->v_min, u_span = got->u_span, v_span = got->v_span;
        // The answer has arrived, so a new request may be sent.
        in_flight = false;
    }
    const double lat = std::asin(std::clamp(focus.y, -1.0, 1.0)) * DEG_PER_RAD;
    // Near the poles no request goes out, but a window that has just arrived is still handed over.
    if (std::abs(lat) > NO_REQUEST_ABOVE_LAT) return got;
    if (has_window) {
        // Both scales are floored at 1 m. A window at 100 m per texel suits wanted scales from 62
        // to 160 m.
        const double ratio = std::max(wanted, 1.0) / std::max(metres_per_texel, 1.0);
        // The straight distance between unit vectors is compared with a share of the window's
        // width in radians.
        if (glm::length(focus - centre) <= u_span * 6.283185307179586 * GOOD_ZONE_SPAN_SHARE && ratio >= 0.62 &&
            ratio <= 1.6) {
            away_since.reset();
            return got;
        }
    }
    if (!away_since) away_since = now;
    // Without a window only the request gap counts; with one, the view must also have stayed
    // unsuitable for AWAY_SECS, so a brief excursion triggers no build.
    const bool due = seconds(now - last_request) > REQUEST_GAP_SECS && (!has_window || seconds(now - *away_since) > AWAY_SECS);
    if (due && !in_flight) {
        in_flight = true;
        last_request = now;
        // The away timer starts afresh after each request.
        away_since.reset();
        requests_sent += 1;
        {
            std::lock_guard lock(channels_->mutex);
            channels_->requests.push_back({focus, wanted});
        }
        channels_->wake.notify_one();
    }
    return got;
}

}  // namespace vesk::planet_lod
