/*
 * Walks one Box through empty, filled, assigned, moved and cleared states, checking contents,
 * addresses and the live count that all Counted objects share.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/box.h"

namespace vesk {
namespace {

// Counts live values, so a leak or a double destruction shows.
struct Counted {
    static inline int live = 0;
    std::string text;
    explicit Counted(std::string t) : text(std::move(t)) { ++live; }
    Counted(const Counted& o) : text(o.text) { ++live; }
    // Assignment creates no object, so live stays put. The declared copy constructor and
    // destructor also suppress the implicit moves, so moving a Counted copies it.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

TEST(Box, HoldsOneValueLikeOptional) {
    {
        Box<Counted> b;
        EXPECT_FALSE(b.has_value());
        EXPECT_FALSE(b);
        EXPECT_TRUE(b == std::nullopt);
        EXPECT_THROW(b.value(), std::bad_optional_access);

        b.emplace("a");
        EXPECT_TRUE(b);
        EXPECT_EQ(b->text, "a");
        EXPECT_EQ(Counted::live, 1);

        Counted* held = &*b;
        b = Counted("b");  // assigns into the held value
        EXPECT_EQ(&*b, held);
        EXPECT_EQ(b.value().text, "b");
        EXPECT_EQ(Counted::live, 1);

        // The new Box takes over the same object: the address is unchanged and the source reads as
        // empty, where a moved-from std::optional would still hold a value.
        Box<Counted> moved = std::move(b);
        EXPECT_FALSE(b.has_value());
        EXPECT_EQ(moved->text, "b");
        EXPECT_EQ(&*moved, held);

        b = std::optional<Counted>(Counted("c"));
        EXPECT_EQ(b->text, "c");
        b = std::optional<Counted>();
        EXPECT_FALSE(b);

        // b is already empty, so clearing moved destroys the last live object.
        moved = std::nullopt;
        EXPECT_EQ(Counted::live, 0);
        moved.emplace("d");
        b = std::move(moved);
        EXPECT_EQ(b->text, "d");
        EXPECT_FALSE(moved);
    }
    EXPECT_EQ(Counted::live, 0);
}

}  // namespace
}  // namespace vesk
