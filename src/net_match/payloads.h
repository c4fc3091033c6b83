#pragma once
// Command payloads inside bucket bodies: one compact JSON object per order. The executor
// writes them; every client decodes both sides' parts of a bucket the same way, so the
// decoder is the only thing that turns server text into world commands.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"

namespace vesk::net_match {

std::string move_payload(const std::vector<uint32_t>& ids, const DVec3& target);
std::string gather_payload(const std::vector<uint32_t>& ids, uint64_t deposit);
std::string produce_payload(const DVec3& gate, const DVec3& rally);
// Every one of the eleven kinds travels (the port and the model tools limit what they ask for).
std::string build_payload(BuildingKind kind, const DVec3& point);

struct DecodedBucket {
    std::vector<Command> commands;           // MatchOrder, Gather, QueueTessarin in body order
    std::vector<cmd::PlaceBuilding> builds;  // placed separately, after the batch
};

// One side's part of a bucket; undecodable elements are skipped alone.
DecodedBucket decode_bucket(std::string_view body, uint8_t faction);

}  // namespace vesk::net_match
