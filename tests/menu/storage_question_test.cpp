// The storage question: which line sets which size, its two answers and their widths.

#include "menu/storage_question.h"

#include <gtest/gtest.h>

#include <vector>

#include "menu/font.h"

namespace vesk::menu {
namespace {

TEST(StorageQuestion, LineSixSetsTheGlyphAndLineFourThePanel) {
    // Line 6 is the longest: it alone fills the width budget.
    size_t longest = 0;
    for (std::string_view line : STORAGE_LINES) longest = std::max(longest, char_count(line));
    EXPECT_EQ(char_count(STORAGE_LINES[5]), longest);
    const StorageQuestionLayout l = storage_question_layout(1920, 1080, 1.0f);
    const float v = 0.045f * 1080;
    const float T = std::min({0.66f * 1920, 1.15f * 1080, 1920 - 2 * v - 0.12f * 1080});
    EXPECT_FLOAT_EQ(text_width(STORAGE_LINES[5], l.p), T);
    EXPECT_FLOAT_EQ(l.U, 1.06f * text_width(STORAGE_LINES[3], l.p));
    EXPECT_LT(l.U, text_width(STORAGE_LINES[5], l.p));  // the underline is a little narrower than line 6
}

TEST(StorageQuestion, AnswersRegisterInOrderAtLeastThreeButtonHeightsWide) {
    for (const auto& [W, H] : {std::pair{1920u, 1080u}, std::pair{320u, 900u}, std::pair{0u, 0u}}) {
        SCOPED_TRACE(W);
        UiCanvas c = UiCanvas::cpu_only();
        draw_storage_question(c, W, H, 0.0f);
        const StorageQuestionLayout l = storage_question_layout(W, H, 1.0f);
        ASSERT_EQ(c.buttons.size(), 2u);
        EXPECT_EQ(c.buttons[0].id, UiButton(UiButton::FilesAllowYes));
        EXPECT_EQ(c.buttons[1].id, UiButton(UiButton::FilesAllowNo));
        EXPECT_EQ(c.buttons[0].id.number(), 5);
        EXPECT_EQ(c.buttons[1].id.number(), 6);
        for (const UiRect& b : c.buttons) {
            EXPECT_GE(b.x1 - b.x0, 3 * l.h - 1e-3f);
            EXPECT_FLOAT_EQ(b.y0, l.yb);
        }
        EXPECT_NEAR(c.buttons[1].x0 - c.buttons[0].x1, 0.04f * l.m, 1e-3);
        EXPECT_NEAR((c.buttons[0].x0 + c.buttons[1].x1) / 2, l.W / 2, 1e-3);
    }
}

TEST(StorageQuestion, ShortWindowStartsTheLinesRightUnderTheTitle) {
    const StorageQuestionLayout l = storage_question_layout(1280, 150, 1.0f);
    EXPECT_FLOAT_EQ(l.y1, 0.13f * 150 + 9 * l.q + 0.05f * l.m);
    EXPECT_GT(l.y1 + 60 * l.p, l.yb);  // the lines run into the buttons; nothing is skipped
}

}  // namespace
}  // namespace vesk::menu
