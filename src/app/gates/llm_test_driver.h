#pragma once
// The LLM-start driver's places in the frame: every menu frame after the bus has run, and the
// playing frames once its start button is pressed, so that it sees the game it started.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void llm_test_menu_step(AppState& s, float dt);
void llm_test_playing_step(AppState& s, float dt);

}  // namespace vesk::app
