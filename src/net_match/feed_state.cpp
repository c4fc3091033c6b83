/*
 * Cuts queued command payloads into numbered buckets and decides what one sender pass transmits.
 * feed_pass reads the send clock, closes the buckets that are due, keeps their bodies in `unacked`
 * and may build a datagram from them. It sends nothing and takes no lock: the caller holds the
 * feed's mutex. resume_from_bucket moves the same clock by changing `idle`, so both rely on 30
 * ticks a second, three to a bucket.
 */
#include "net_match/feed_state.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/log.h"

namespace vesk::net_match {

uint64_t send_clock_tick(const FeedState& s, Clock::time_point now) {
    if (!s.start) return 0;
    // A start in the future or too much idle time would go negative, which an unsigned tick cannot
    // hold. With 1 s elapsed and 0.5 s idle the tick is 15.
    const auto running = std::max(Clock::duration::zero(), (now - *s.start) - s.idle);
    const double ticks = std::chrono::duration<double>(running).count() * 30.0;
    return ticks >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(std::floor(ticks));
}

std::string udp_bodies(const std::map<uint64_t, std::string>& unacked) {
    std::string field;
    bool first = true;
    for (const auto& [bucket, body] : unacked) {
        if (!first) field += '|';
        // The line names only the lowest bucket, so bodies must stay consecutive. Skipping one
        // that does not fit would lose which buckets the later ones belong to.
        if (field.size() + body.size() > UDP_BODIES_LIMIT) break;
        field += body;
        first = false;
    }
    return field;
}

std::string udp_line(uint64_t game, uint8_t side, uint64_t confirmed, const std::map<uint64_t, std::string>& unacked) {
    const uint64_t lowest = unacked.empty() ? 0 : unacked.begin()->first;
    return fmt::format("U {} {} {} {} {}", game, side, confirmed, lowest, udp_bodies(unacked));
}

void prune_unacked(FeedState& s) {
    while (!s.unacked.empty() && (s.unacked.begin()->first < s.acked || s.unacked.size() > MAX_KEPT_BUCKETS))
        s.unacked.erase(s.unacked.begin());
}

namespace {

// The body of the bucket closing now: queued payloads from the front while they fit.
std::string take_bucket_body(std::vector<std::string>& queue) {
    std::string body = "[";
    size_t taken = 0;
    for (; taken < queue.size(); ++taken) {
        const std::string& p = queue[taken];
        if (p.size() + 2 > MAX_BUCKET_BODY) {
            log::target("vesk::net_match").warn("СЕТЕВОЙ МАТЧ: приказ в {} байт не помещается в бакет ({} байт) — отброшен",
                                                p.size(), MAX_BUCKET_BODY);
            // Still counted in `taken`, so the erase below removes it instead of leaving it in the
            // queue.
            continue;
        }
        const size_t comma = body.size() > 1 ? 1 : 0;
        if (body.size() + comma + p.size() + 1 > MAX_BUCKET_BODY) break;
        if (comma) body += ',';
        body += p;
    }
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(taken));
    return body + "]";
}

}  // namespace

void send_held(std::deque<std::string>& held, const std::function<bool(std::string_view)>& send) {
    while (!held.empty() && send(held.front())) held.pop_front();
}

PassOutput feed_pass(FeedState& s, SenderMemory& m, Clock::time_point now, uint64_t game, uint8_t side) {
    PassOutput out;
    if (s.paused || !s.start) return out;
    const uint64_t l = send_clock_tick(s, now);
    // Bucket n closes at tick 3n + 3, and a late pass closes several: at tick 10, buckets 0, 1 and
    // 2. With nothing queued the body is [].
    while (l >= s.next_send * TICKS_PER_BUCKET + TICKS_PER_BUCKET) {
        std::string body = take_bucket_body(s.queue);
        out.b_lines.push_back(fmt::format("B {} {}", s.next_send, body));
        s.unacked[s.next_send] = std::move(body);
        ++s.next_send;
    }
    prune_unacked(s);
    if (!m.tcp_only && s.acked == 0 && s.next_send > UDP_GIVE_UP_BUCKETS) {
        log::target("vesk::net_match").warn("UDP-лента не подтверждается сервером — только TCP");
        m.tcp_only = true;
        out.gave_up_udp = true;
    }
    if (!m.tcp_only && !s.unacked.empty() && (!out.b_lines.empty() || now - m.last_datagram >= UDP_REPEAT_INTERVAL)) {
        out.datagram = udp_line(game, side, s.confirmed, s.unacked);
        m.last_datagram = now;
    }
    return out;
}

void resume_from_bucket(FeedState& s, uint64_t n, Clock::time_point now) {
    s.next_send = n;
    s.queue.clear();
    s.unacked.clear();
    if (s.start) {
        const auto bucket_time = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(100) * n);
        // Idle absorbs the time beyond the bucket's start: resuming at bucket 200, 25 s after the
        // start, gives 5 s idle. The clock then reads tick 600, and bucket 200 closes at 603.
        s.idle = std::max(Clock::duration::zero(), (now - *s.start) - bucket_time);
    }
    s.paused = false;
}

}  // namespace vesk::net_match
