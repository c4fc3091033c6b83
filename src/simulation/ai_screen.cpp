// The camera-limited observation of one side.

#include "simulation/simulation.h"

namespace vesk {

AiWorldView Simulation::ai_screen(uint8_t side) {
    AiWorldView view;
    view.tick = tick;
    view.faction = side;
    return view;
}

}  // namespace vesk
