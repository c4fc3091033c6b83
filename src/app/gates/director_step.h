#pragma once
// The AI smoke spectator in the frame: feeds the director from the newest snapshot, moves the
// camera to its shots and prints its reports (app/state/director_feed.h decides what).

namespace vesk {
struct AppState;
}

namespace vesk::app {

// One frame of the spectator; nothing until a world with terrain is loaded.
void spectator_step(AppState& s, float dt);

}  // namespace vesk::app
