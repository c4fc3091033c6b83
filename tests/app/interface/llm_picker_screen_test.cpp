// The menu frame draws the model picker from the picker's state.

#include "app/interface/llm_picker_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/frame/menu_frame.h"

namespace vesk::app {
namespace {

bool llm_picker_screen_registered(const AppState& s, UiButton id) {
    return std::ranges::any_of(s.ui.buttons, [&](const UiRect& r) { return r.id == id; });
}

TEST(LlmPickerScreen, TheOpenPickerIsTheMenuScreenWithItsControls) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    s.modes_open = true;
    s.llm_picker_open = true;
    s.llm_key = "sk-0123456789abcdef";
    ASSERT_EQ(menu_screen(s), MenuScreen::Picker);
    draw_menu_screen(s);
    EXPECT_TRUE(llm_picker_screen_registered(s, UiButton(UiButton::LlmFocusKey)));
    EXPECT_TRUE(llm_picker_screen_registered(s, UiButton(UiButton::LlmStart)));
    EXPECT_TRUE(llm_picker_screen_registered(s, UiButton(UiButton::LlmBack)));
    EXPECT_FALSE(llm_picker_screen_registered(s, UiButton(UiButton::MenuModes)));  // not the modes screen behind it
}

}  // namespace
}  // namespace vesk::app
