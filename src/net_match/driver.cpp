/*
 * Drives one networked match from the frame: the server's lines are drained and sorted by
 * handle_line into match state and notices for this frame, and then silence, link loss, peer loss
 * and reconnects are acted on. Command buckets wait until both sides' payloads are there and run
 * in order; the tick limit follows the next bucket needed, so the simulation waits for buckets
 * that have not come. The connection can be replaced while the match stays. The first declared
 * result stands, since each caller of declare checks for one first.
 */
#include "net_match/driver.h"

#include <algorithm>
#include <cstdio>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "connector/command_line.h"
#include "core/env.h"
#include "core/log.h"
#include "net_match/payloads.h"
#include "sim_thread/sim_thread.h"

namespace vesk::net_match {
namespace {

log::Target& driver_logger() { return log::target("vesk::net_match"); }

// Bucket 0 gives 8 and bucket 10 gives 38. The test comes first so that a huge bucket number
// yields the largest limit instead of wrapping round to a small one.
uint64_t tick_limit_for(uint64_t next_bucket) {
    if (next_bucket > (UINT64_MAX - 8) / 3) return UINT64_MAX;
    return next_bucket * 3 + 8;
}

void print_line(NetSession& s, const std::string& line) {
    if (s.print) {
        s.print(line);
        return;
    }
    std::fputs(line.c_str(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

// Records the outcome and marks the match over, which also lifts the tick limit. It overwrites
// what is there, so result_at must be checked before the call, and s.match must exist.
void declare(NetSession& s, std::string text, uint64_t tick, Clock::time_point now) {
    s.status = std::move(text);
    print_line(s, fmt::format("NETMATCH_RESULT {} (тик {})", s.status, tick));
    s.result = {s.status, tick};
    s.result_at = now;
    s.match->over = true;
}

std::string short_duration(Clock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (ns >= 1'000'000'000) return fmt::format("{:.3f}s", static_cast<double>(ns) / 1e9);
    if (ns >= 1'000'000) return fmt::format("{:.3f}ms", static_cast<double>(ns) / 1e6);
    if (ns >= 1'000) return fmt::format("{:.3f}µs", static_cast<double>(ns) / 1e3);
    return fmt::format("{}ns", ns);
}

struct Seen {
    bool peer_down = false;
    bool peer_up = false;
    std::optional<std::string> loss;
};

void handle_line(NetSession& s, ServerLine& line, const FrameView& view, SimControl* sim, Clock::time_point now,
                 Seen& seen) {
    MatchFeed& m = *s.match;
    if (auto* c = std::get_if<line::C>(&line)) {
        // The first comparison keeps the subtraction from going below zero for an old bucket.
        // Taking the 600 named in the warning, with bucket 100 next, 700 is held and 701 dropped;
        // 99 has already been taken and is ignored.
        if (c->bucket >= m.next_bucket && c->bucket - m.next_bucket > MAX_BUCKETS_AHEAD) {
            // Held buckets cost memory until they run; a server cannot fill it with far-off ones.
            if (!m.far_buckets_warned) driver_logger().warn("C-строки дальше 600 бакетов вперёд отброшены");
            m.far_buckets_warned = true;
        } else if (c->bucket >= m.next_bucket) {
            auto& slots = m.inbox_buckets[c->bucket];
            auto& slot = c->side == 0 ? slots.first : slots.second;
            // The first payload for a side stays; a repeat of a bucket still held changes nothing.
            if (!slot) slot = std::move(c->payload);
        }
        m.last_line_at = now;
    } else if (std::holds_alternative<line::StartClock>(line)) {
        if (m.clock_started) return;
        m.set_match_start(now);
        m.last_line_at = now;
        if (sim) sim->set_lockstep_start(now);
        s.status.clear();
        driver_logger().info("СЕТЕВОЙ МАТЧ: GO — часы матча пошли");
    } else if (std::holds_alternative<line::Pong>(line)) {
        m.last_line_at = now;
        if (m.ping_sent_at) {
            const auto rtt = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - *m.ping_sent_at).count());
            // Zero means no reading yet. After that each new one counts half: 40 ms held and 60 ms
            // measured give 50.
            m.rtt_ms = m.rtt_ms == 0 ? rtt : (rtt + m.rtt_ms) / 2;
            m.ping_sent_at.reset();
        }
    } else if (auto* ack = std::get_if<line::Ack>(&line)) {
        {
            auto feed = m.shared();
            std::lock_guard lock(feed->mutex);
            // The maximum keeps an older Ack that comes late from moving the mark back.
            feed->state.acked = std::max(feed->state.acked, ack->bucket);
            // Shifts only the feed's start, by one step per interval at most, so that a run of
            // Acks reporting the same skew is not answered several times over.
            if (ack->skew > LAG_SKEW_LIMIT && now - m.lag_adjusted_at >= LAG_ADJUST_INTERVAL && feed->state.start) {
                *feed->state.start += LAG_STEP;
                m.lag_adjusted_at = now;
            }
        }
        if (m.ack_count < UINT32_MAX) ++m.ack_count;
        m.last_line_at = now;
    } else if (std::holds_alternative<line::PeerLeft>(line)) {
        s.peer_down_shown = false;
        if (!s.result_at) declare(s, "СОПЕРНИК ВЫШЕЛ — ПОБЕДА", view.tick, now);
        m.over = true;
    } else if (std::holds_alternative<line::PeerDown>(line)) {
        m.last_line_at = now;
        seen.peer_down = true;
    } else if (std::holds_alternative<line::PeerUp>(line)) {
        m.last_line_at = now;
        seen.peer_up = true;
    } else if (auto* d = std::get_if<line::Disconnected>(&line)) {
        m.disconnect_reason = d->reason;
        seen.loss = d->reason;
    }
}

}  // namespace

// The lambdas hold `sim` by reference, so the thread object must outlive the returned control.
SimControl sim_control(sim_thread::SimThread& sim) {
    return {[&sim](std::vector<TimedCommand> b) { sim.send_commands(std::move(b)); },
            [&sim](uint64_t limit) { sim.set_tick_limit(limit); },
            [&sim](Clock::time_point t) { sim.set_lockstep_start(t); }};
}

std::string verdict_text(const MatchVerdict& v, uint8_t own_side) {
    // Seen from the own side: alive0 = 3 and alive1 = 2 is a win for side 0 and a loss for side 1.
    // The zero cases come before the comparison, because a wipe-out has its own texts.
    const uint32_t mine = own_side == 0 ? v.alive0 : v.alive1;
    const uint32_t theirs = own_side == 0 ? v.alive1 : v.alive0;
    if (mine == 0 && theirs == 0) return "НИЧЬЯ: ОБЕ АРМИИ УНИЧТОЖЕНЫ";
    if (mine == 0) return "ПОРАЖЕНИЕ: ТВОИ ТЕССАРИНЫ УНИЧТОЖЕНЫ";
    if (theirs == 0) return "ПОБЕДА: ВСЕ ТЕССАРИНЫ СОПЕРНИКА УНИЧТОЖЕНЫ";
    if (mine > theirs) return fmt::format("ПОБЕДА ПО ВРЕМЕНИ: {} ПРОТИВ {}", mine, theirs);
    if (mine < theirs) return fmt::format("ПОРАЖЕНИЕ ПО ВРЕМЕНИ: {} ПРОТИВ {}", mine, theirs);
    return fmt::format("НИЧЬЯ ПО ВРЕМЕНИ: {} ПРОТИВ {}", mine, theirs);
}

void join_match(NetSession& s, uint64_t game, uint8_t side, Clock::time_point now) {
    s.match.reset();  // closes and joins the old feed
    s.match = std::make_unique<MatchFeed>(game, side, now);
    s.result.reset();
    s.result_at.reset();
    s.paused_since.reset();
    s.reconnecting = s.peer_down_shown = s.resume_pending = false;
    if (s.connection) s.match->start_feed(*s.connection);
}

bool link_lost_shown(const NetSession& s) { return s.match && !s.result && s.reconnecting; }

bool restart_reconnect_wait(NetSession& s, Clock::time_point now) {
    if (!link_lost_shown(s)) return false;
    // Moving the start of the pause gives a full RECONNECT_GIVE_UP again; attempts go on at their
    // own pace, and the pause logged on resume counts from here too.
    s.paused_since = now;
    driver_logger().info("СЕТЕВОЙ МАТЧ: игрок ждёт дальше — отказ от матча через {} с", RECONNECT_GIVE_UP.count());
    return true;
}

// The order of the steps matters: notices from the drain are acted on before the buckets, and a
// resume waits until the buckets have moved next_bucket. `sim` may be null. `m` refers into
// s.match, so nothing called here may replace that.
void net_match_frame(NetSession& s, const FrameView& view, SimControl* sim, Clock::time_point now) {
    if (!s.match) return;
    MatchFeed& m = *s.match;
    m.reap_ended();
    bool release_connection = false;

    // 2. Drain.
    Seen seen;
    if (s.connection)
        for (auto& line : s.connection->drain()) handle_line(s, line, view, sim, now, seen);

    // 3. Silence and ping.
    Clock::duration silence{};
    if (s.connection) {
        silence = s.connection->since_last_line(now);
        // A lost Pong would otherwise hold back every later ping, since one is sent only with none
        // outstanding.
        if (m.ping_sent_at && now - *m.ping_sent_at >= PING_FORGET) m.ping_sent_at.reset();
        if (!m.ping_sent_at && now >= m.next_ping_at) {
            m.ping_sent_at = now;
            m.next_ping_at = now + (silence < QUIET_AFTER ? PING_INTERVAL : PING_INTERVAL_QUIET);
            (void)s.connection->send_line("PING 0");
        }
    }

    // 4. Link loss.
    std::optional<std::string> loss = seen.loss;
    // Not asked while reconnecting: a fresh link counts as restored only on PeerUp, and the
    // give-up limit covers the wait. A Disconnected line still gets through in `seen.loss`.
    if (!loss && !m.over && !s.reconnecting && s.connection) {
        if (silence >= SILENCE_LOST)
            loss = fmt::format("нет ответа сервера {} с",
                               std::chrono::duration_cast<std::chrono::seconds>(silence).count());
        else
            loss = send_full_loss(*s.connection, now);  // a server that talks but no longer reads
    }
    if (loss) {
        if (m.clock_started && !m.over && !s.result_at) {
            if (!s.reconnecting) {
                driver_logger().warn("СЕТЕВОЙ МАТЧ: разрыв связи ({}) — переподключаемся", *loss);
                s.reconnecting = true;
                if (!s.paused_since) s.paused_since = now;
                // Due at once, so step 7 makes the first attempt in this same frame.
                s.reconnect_at = now;
                m.pause();
                s.status = STATUS_LINK_LOST;
            }
            // Also reached when a new link fails while reconnecting: it is dropped, and the next
            // attempt waits for reconnect_at.
            s.connection.reset();
            s.connect_job.reset();
        } else if (!s.result_at) {
            declare(s, std::string(STATUS_CONNECTION_LOST), view.tick, now);
            release_connection = true;
        }
    }

    // 5. Peer down.
    if (seen.peer_down && m.clock_started && !m.over && !s.peer_down_shown) {
        s.peer_down_shown = true;
        if (!s.paused_since) s.paused_since = now;
        m.pause();
        s.status = "У СОПЕРНИКА ПРОПАЛА СВЯЗЬ, ПОДОЖДИТЕ…";
        driver_logger().info("СЕТЕВОЙ МАТЧ: соперник потерял связь — ждём возврата (окно REJOIN)");
    }

    // 6. Peer up.
    if (seen.peer_up && !m.over) {
        // Only noted here; step 10 resumes after this frame's buckets have been taken.
        s.resume_pending = true;
        s.reconnecting = false;
        s.peer_down_shown = false;
        s.connect_job.reset();
        s.banner_until = now + BANNER_TIME;
        s.status = "СВЯЗЬ ВОССТАНОВЛЕНА";
        driver_logger().info("СЕТЕВОЙ МАТЧ: связь восстановлена (PEERUP)");
    }

    // 7. Reconnect.
    if (s.reconnecting && !m.over) {
        if (!s.result_at && s.paused_since && now - *s.paused_since >= RECONNECT_GIVE_UP) {
            declare(s, std::string(STATUS_CONNECTION_LOST), view.tick, now);
            s.reconnecting = false;
            release_connection = true;
        } else {
            if (!s.connect_job && !s.connection && now >= s.reconnect_at) {
                s.connect_job = std::make_unique<ConnectJob>(s.server, s.name, s.resolver);
                // Counted from the start of an attempt: after one that fails early the rest is
                // waited out, while one that lasts longer is followed at once.
                s.reconnect_at = now + RECONNECT_INTERVAL;
            }
            if (s.connect_job) {
                // The outer value means the attempt has ended, the inner one that it succeeded; a
                // failure only clears the job for the next try.
                if (auto r = s.connect_job->poll()) {
                    s.connect_job.reset();
                    if (*r) {
                        s.connection = std::move(**r);
                        m.far_buckets_warned = false;  // a new link warns afresh
                        (void)s.connection->send_line(fmt::format("REJOIN {} {}", m.game, m.own_side));
                        (void)s.connection->send_line(fmt::format("RESYNC {}", m.next_bucket));
                        // Comes after REJOIN and RESYNC are queued, so on this connection they
                        // precede whatever the restarted feed queues.
                        m.restart_feed(*s.connection);
                        s.status = STATUS_RECONNECTING;
                    }
                }
            }
        }
    }

    // 8. Debug line.
    if (m.net_debug) {
        const auto since_start = m.clock_started ? now - m.clock_start : Clock::duration::zero();
        const auto t = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_start).count());
        if (t > m.netdbg_second) {
            m.netdbg_second = t;
            uint64_t next_send = 0;
            {
                auto feed = m.shared();
                std::lock_guard lock(feed->mutex);
                next_send = feed->state.next_send;
            }
            const auto ms = [](Clock::duration d) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(d, Clock::duration::zero())).count();
            };
            // `real` counts 30 to the second, 75 after 2.5 s, to be set against the simulation's
            // tick in `sim`.
            print_line(s, fmt::format("NETDBG t={}s real={} sim={} confirmed={} limit={} next_send={} inbox={} "
                                      "recv_age={}ms rx_age={}ms ch={} udp={} disc=[{}]",
                                      t, static_cast<uint64_t>(std::chrono::duration<double>(since_start).count() * 30.0),
                                      view.tick, m.next_bucket, tick_limit_for(m.next_bucket), next_send,
                                      m.inbox_buckets.size(), ms(now - m.last_line_at),
                                      s.connection ? ms(s.connection->since_last_line(now)) : 0,
                                      m.ack_count >= 1 ? "U" : "T", m.ack_count,
                                      m.disconnect_reason.empty() ? "-" : m.disconnect_reason));
        }
        m.ack_count = 0;
    }

    // 9. Buckets, only while the simulation thread exists: taken without it they would be lost
    // to this peer's world, so they wait and the next needed bucket stays.
    std::vector<TimedCommand> batch;
    std::vector<std::pair<cmd::PlaceBuilding, uint64_t>> builds;
    // Takes every complete bucket in a row. With 5 and 6 complete and 7 holding one side only, it
    // takes 5 and 6 and stops with next_bucket at 7, even if 8 is complete, because skipping one
    // would lose its commands for this world.
    while (sim) {
        const auto it = m.inbox_buckets.find(m.next_bucket);
        if (it == m.inbox_buckets.end() || !it->second.first || !it->second.second) break;
        const uint64_t tick = m.next_bucket * TICKS_PER_BUCKET + BUCKET_DELAY_TICKS;
        const std::string parts[2] = {*it->second.first, *it->second.second};
        m.inbox_buckets.erase(it);
        // Side 0 goes first whichever side is ours, so the order does not depend on which peer
        // runs this.
        for (uint8_t side = 0; side < 2; ++side) {
            auto decoded = decode_bucket(parts[side], side);
            for (auto& c : decoded.commands) batch.push_back({std::move(c), tick, CommandOrigin::remote(side)});
            for (auto& b : decoded.builds) builds.emplace_back(b, tick);
        }
        ++m.next_bucket;
    }

    // 10. After the buckets.
    if (s.resume_pending) {
        s.resume_pending = false;
        const auto paused = s.paused_since ? now - *s.paused_since : Clock::duration::zero();
        s.paused_since.reset();
        m.resume_from_bucket(m.next_bucket, now);
        driver_logger().info("СЕТЕВОЙ МАТЧ: лента возобновлена с бакета {} (простой {})", m.next_bucket, short_duration(paused));
    }
    {
        auto feed = m.shared();
        std::lock_guard lock(feed->mutex);
        feed->state.confirmed = m.next_bucket;
    }
    if (sim) {
        sim->send_commands(std::move(batch));
        // Once the match is over no more buckets are waited for, so the world may run on freely.
        sim->set_tick_limit(m.over ? UINT64_MAX : tick_limit_for(m.next_bucket));
        // A match that ended before GO still needs a start instant for the simulation; setting
        // clock_started makes this happen once.
        if (m.over && !m.clock_started) {
            m.clock_started = true;
            m.clock_start = now;
            sim->set_lockstep_start(now);
        }
    }

    // 11. Result.
    if (s.result_at) {
        if (now - *s.result_at > NETTEST_EXIT_AFTER && env::get("VESK_NETTEST") && !s.exit_code) {
            print_line(s, "сетевой матч показан — авто-выход (VESK_NETTEST)");
            s.exit_code = s.status == STATUS_CONNECTION_LOST ? 1 : 0;
        }
    } else if (view.verdict) {
        declare(s, verdict_text(*view.verdict, m.own_side), view.verdict->tick, now);
        // Step 10 chose its limit before this verdict ended the match, so it is lifted here in the
        // same frame.
        if (sim) sim->set_tick_limit(UINT64_MAX);
    }

    // 12.
    if (release_connection) s.connection.reset();

    // 13. Pending builds.
    for (const auto& [build, tick] : builds) {
        // `builds` is filled only by the bucket loop, so without `sim` it is empty.
        if (sim) sim->send_commands({TimedCommand{build, tick, CommandOrigin::remote(build.faction)}});
        driver_logger().info("СЕТЬ build: сторона {} закладывает {} (PlaceBuilding exec {})", build.faction,
                      debug_name(build.kind), tick);
    }
}

}  // namespace vesk::net_match
