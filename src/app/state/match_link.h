#pragma once
// The match client's feed as the shell's controls and HUD use it: whether it runs, a command
// queued on it, its round trip. The client itself brings threads and sockets; this header
// only declares.

#include <cstdint>
#include <optional>
#include <string>

namespace vesk {

struct NetworkState;

// Whether a network match's feed runs (its commands then go to every peer through it).
bool match_feed_open(const NetworkState& net);
// Queues a command payload on the running feed; call only while match_feed_open.
void queue_match_command(NetworkState& net, std::string payload);
// The feed's last measured round trip in milliseconds; none without a feed.
std::optional<uint32_t> match_rtt_ms(const NetworkState& net);

}  // namespace vesk
