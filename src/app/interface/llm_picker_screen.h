#pragma once
// The model picker as the menu frame draws it: the picker's state, the masked key and the
// catalogue fetch's current result handed to the drawing.

#include "app/app_state.h"
#include "llm_link/catalog.h"

namespace vesk::app {

void draw_llm_picker_screen(AppState& s);
// The same screen over a given catalogue state (none: still pending).
void draw_llm_picker_over(AppState& s, const llm_link::CatalogState* state);

}  // namespace vesk::app
