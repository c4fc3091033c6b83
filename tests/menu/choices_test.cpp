/*
 * Checks that the choice list keeps the folders in their given order and marks as current only an
 * entry that equals the chosen path exactly.
 */
#include "menu/choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::menu {
namespace {

TEST(Choices, CurrentMarkedOnlyOnAnExactMatch) {
    // The paths differ only in letter case or a trailing slash, so folding case or normalising
    // paths would mark a second entry.
    const std::vector<std::string> folders = {"/packs/mars", "/packs/Mars", "/packs/mars/"};
    using Marked = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(choices_with_current(folders, std::string("/packs/mars")),
              (Marked{{"/packs/mars", true}, {"/packs/Mars", false}, {"/packs/mars/", false}}));
    EXPECT_EQ(choices_with_current(folders, std::nullopt),
              (Marked{{"/packs/mars", false}, {"/packs/Mars", false}, {"/packs/mars/", false}}));
    EXPECT_EQ(choices_with_current(folders, std::string("/elsewhere")),
              (Marked{{"/packs/mars", false}, {"/packs/Mars", false}, {"/packs/mars/", false}}));
    EXPECT_TRUE(choices_with_current({}, std::string("/packs/mars")).empty());
}

}  // namespace
}  // namespace vesk::menu
