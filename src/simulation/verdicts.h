#pragma once
// The records of the world's verdicts that its snapshot carries: the match's end and a side's
// last refused placement (a header of their own, so the snapshot does not need the whole
// simulation).

#include <cstdint>
#include <string>

namespace vesk {

struct MatchVerdict {
    uint64_t tick = 0;
    uint32_t alive0 = 0;
    uint32_t alive1 = 0;
    bool operator==(const MatchVerdict&) const = default;
};

// The last refused PlaceBuilding of a side and its message.
struct PlacementRefusal {
    uint64_t tick = 0;
    std::string text;
    bool operator==(const PlacementRefusal&) const = default;
};

}  // namespace vesk
