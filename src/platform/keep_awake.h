#pragma once
// Keeps the system and the display awake for the whole run (SDL's screen-saver switch).

namespace vesk::platform {

// Needs SDL's video subsystem. Logs whether it worked; the game runs on either way.
bool keep_awake();

}  // namespace vesk::platform
