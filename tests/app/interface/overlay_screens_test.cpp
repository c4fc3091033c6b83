// What the playing frame's overlays are fed: the avatar's health from the snapshot.

#include "app/interface/overlay_screens.h"

#include <gtest/gtest.h>

namespace vesk::app {
namespace {

TEST(AvatarHealth, FractionOrZeroOutsideTheList) {
    WorldSnapshot snap;
    snap.health = {100.0f, 50.0f};
    EXPECT_FLOAT_EQ(avatar_health(snap, 1), 0.5f);
    EXPECT_FLOAT_EQ(avatar_health(snap, 2), 0.0f);
}

}  // namespace
}  // namespace vesk::app
