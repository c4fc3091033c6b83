#pragma once
// What the settings screen shows between frames besides the settings record itself.

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

struct SettingsScreenState {
    uint8_t tab = 0;  // 0 general, 1 audio, 2 controls, 3 experimental; kept between openings
    // Map-pack folders offered on the general tab, rebuilt when the screen opens.
    std::vector<std::string> pack_candidates;
};

}  // namespace vesk
