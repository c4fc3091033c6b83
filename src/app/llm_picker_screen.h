#pragma once
// The model picker as the menu frame draws it: the picker's state, the masked key and the
// catalogue fetch's current result handed to the drawing.

#include "app/app_state.h"

namespace vesk::app {

void draw_llm_picker_screen(AppState& s);

}  // namespace vesk::app
