/*
 * Pins down two sort orders and the helpers beneath them: save names with directories first, and
 * JSON button records by row and then column. The name cases go through a small wrapper that sorts
 * entries and returns the bare names, so a whole order can be compared at once. The lowercasing
 * cases are spelled as UTF-8 bytes, because the special mappings depend on exact code points. The
 * JSON cases cover what the integer reader returns for absent, mistyped, fractional and huge
 * values, as those results feed the button order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulation/sort_orders.h"

using namespace vesk;

namespace {

struct Entry {
    std::string name;
    bool dir;
};

std::vector<std::string> sorted_names(std::vector<Entry> entries) {
    // Names that compare equal must keep their input order, which plain std::sort doesn't promise.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return savegame::cmp_dirs_first_by_name(a.name, a.dir, b.name, b.dir);
    });
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

}  // namespace

TEST(SortOrders, DirectoriesFirstThenCaseBlindNames) {
    EXPECT_EQ(sorted_names({{"b.sav", false}, {"A.sav", false}, {"dir2", true}, {"Dir1", true}}),
              (std::vector<std::string>{"Dir1", "dir2", "A.sav", "b.sav"}));
}

TEST(SortOrders, PrefixFirstAndUtf8ByteOrder) {
    EXPECT_TRUE(savegame::cmp_dirs_first_by_name("save", false, "Save10", false));
    EXPECT_FALSE(savegame::cmp_dirs_first_by_name("Save10", false, "save", false));
    // Byte order, not alphabet: "z" is 0x7A, while "ä" starts with 0xC3 in UTF-8.
    EXPECT_TRUE(savegame::cmp_dirs_first_by_name("Zebra", false, "Äpfel", false));
    // These names tie once case is ignored, so both input orders must come back unchanged.
    EXPECT_EQ(sorted_names({{"ABC", false}, {"abc", false}}), (std::vector<std::string>{"ABC", "abc"}));
    EXPECT_EQ(sorted_names({{"abc", false}, {"ABC", false}}), (std::vector<std::string>{"abc", "ABC"}));
}

TEST(SortOrders, FullLowercaseUsesUnicodeSpecialCases) {
    EXPECT_EQ(savegame::full_lowercase("ABC"), "abc");
    EXPECT_EQ(savegame::full_lowercase("\xC4\xB0"), "i\xCC\x87");              // İ → i + U+0307
    EXPECT_EQ(savegame::full_lowercase("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // ΟΣ → ος (final)
    EXPECT_EQ(savegame::full_lowercase("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");  // ΣΟ → σο
    EXPECT_EQ(savegame::full_lowercase("\xCE\xA3"), "\xCF\x83");                 // a lone Σ is not final
    EXPECT_EQ(savegame::full_lowercase("ÄPFEL 7"), "äpfel 7");
    EXPECT_EQ(savegame::full_lowercase(""), "");
    // A final capital sigma sorts before the same name written with the small sigma.
    EXPECT_TRUE(savegame::cmp_dirs_first_by_name("\xCE\x9F\xCE\xA3", false, "\xCE\xBF\xCF\x83", false));
}

TEST(SortOrders, ButtonsInReadingOrder) {
    using nlohmann::json;
    std::vector<json> buttons{json{{"x0", 10}, {"y0", 300}}, json{{"x0", 400}, {"y0", 20}},
                              json{{"x0", 5}, {"y0", 20}}};
    std::stable_sort(buttons.begin(), buttons.end(), demo_gates::cmp_by_y0_x0);
    EXPECT_EQ(buttons[0]["x0"], 5);
    EXPECT_EQ(buttons[1]["x0"], 400);
    EXPECT_EQ(buttons[2]["x0"], 10);

    const json missing{{"x0", 1}};
    const json text{{"x0", 1}, {"y0", "3"}};
    const json zero{{"x0", 0}, {"y0", 0}};
    EXPECT_EQ(demo_gates::json_member_int(missing, "y0"), -1);
    EXPECT_EQ(demo_gates::json_member_int(text, "y0"), -1);
    // The missing y0 reads as -1, which is below 0, so such a button goes first.
    EXPECT_TRUE(demo_gates::cmp_by_y0_x0(missing, zero));
    // Fractions are cut towards zero: 19.9 gives 19 and -0.5 gives 0, not -1.
    EXPECT_EQ(demo_gates::json_member_int(json{{"y0", 19.9}}, "y0"), 19);
    EXPECT_EQ(demo_gates::json_member_int(json{{"y0", -0.5}}, "y0"), 0);
    EXPECT_TRUE(demo_gates::cmp_by_y0_x0(missing, json{{"y0", -0.5}}));
    EXPECT_EQ(demo_gates::json_member_int(json::array({1, 2}), "y0"), -1);
    EXPECT_EQ(demo_gates::json_member_int(json{{"Y0", 4}}, "y0"), -1);
    // Out-of-range values saturate; casting such a double straight to an integer is undefined in
    // C++.
    EXPECT_EQ(demo_gates::json_member_int(json{{"y0", 1e300}}, "y0"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(demo_gates::json_member_int(json{{"y0", -1e300}}, "y0"), std::numeric_limits<int64_t>::min());
    // 2^53 + 1 has no exact double, so the expected value is the neighbour 2^53.
    EXPECT_EQ(demo_gates::json_member_int(json{{"y0", 9007199254740993ULL}}, "y0"), 9007199254740992LL);
    const json same_a{{"x0", 1}, {"y0", 1}, {"id", "a"}};
    const json same_b{{"x0", 1}, {"y0", 1}, {"id", "b"}};
    std::vector<json> tie{same_b, same_a};
    std::stable_sort(tie.begin(), tie.end(), demo_gates::cmp_by_y0_x0);
    EXPECT_EQ(tie[0]["id"], "b");
}
