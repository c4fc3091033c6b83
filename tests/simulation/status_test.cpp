/*
 * Fixes the numeric status codes of units: their label texts, which codes count as stationary
 * work, and which code a unit gets by default. The codes are plain bytes, so the label and
 * stationary checks also try values outside the valid 1 to 29. The default-code cases build a
 * one-unit column set from a record and read the code back for index 0.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "simulation/status.h"
#include "world/units.h"

using namespace vesk;

TEST(Status, TheTwentyNineLabelsAreExact) {
    // Position decides the code: entry 0 is code 1, so inserting a label in the middle renumbers
    // those after it.
    const std::string_view want[] = {
        "ИДЕТ РАСЧЕТ ТРАЕКТОРИИ", "ЖДУ РЕГОЛИТ", "ЦЕХ ПОЛОН", "СКЛАД ПОЛОН", "ИДУ К СТРОЙКЕ",
        "СТРОЮ", "ИДУ К ЗАЛЕЖИ", "КОПАЮ", "НЕСУ НА СКЛАД", "НЕСУ РЕГОЛИТ",
        "НЕСУ МЕТАЛЛ", "ИДУ ЗА ГРУЗОМ", "В ОЧЕРЕДИ", "РАЗВЕДКА", "ПУТЬ ПЕРЕКРЫТ",
        "СТОЮ В ОЧЕРЕДИ НА ЗАГРУЗКУ", "СТОЮ В ОЧЕРЕДИ НА РАЗГРУЗКУ", "ЗАГРУЖАЮСЬ", "РАЗГРУЖАЮСЬ", "ЖДУ КОМАНДЫ",
        "ВЫПОЛНЯЮ ПРИКАЗ", "АТАКУЮ", "РУЧНОЕ УПРАВЛЕНИЕ", "ОХРАНЯЮ", "БУКСИРУЮ ХОППЕР",
        "НЕСУ ТОПЛИВО", "ЖДУ ТОПЛИВО", "ВЫХОЖУ ИЗ ЗАЖИМА", "РЕЗЕРВ",
    };
    static_assert(std::size(want) == 29);
    ASSERT_EQ(status::LABELS.size(), 29u);
    for (uint8_t code = 1; code <= 29; code++) EXPECT_EQ(status::label(code), want[code - 1]) << int(code);
    EXPECT_TRUE(status::label(0).empty());
    EXPECT_TRUE(status::label(30).empty());
    EXPECT_TRUE(status::label(255).empty());
}

TEST(Status, StationaryWorkCodes) {
    // The counter is wider than a byte because a uint8_t would wrap at 255 and the loop would not
    // end.
    for (unsigned code = 0; code < 256; code++) {
        const bool want = code == 2 || code == 3 || code == 4 || code == 6 || code == 8 || code == 13 ||
                          code == 16 || code == 17 || code == 18 || code == 19 || code == 24 || code == 27;
        EXPECT_EQ(status::is_stationary_work(static_cast<uint8_t>(code)), want) << code;
    }
}

TEST(Status, DefaultCodeTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        void (*set)(UnitRecord&);
        uint8_t code;
    };
    // Rows named "beats" satisfy two rules at once, so the code shows which one wins. Index 0
    // counts as a real target for attack_building and tow_hopper.
    const Case cases[] = {
        {"nothing", [](UnitRecord&) {}, 20},
        {"avatar beats attack", [](UnitRecord& r) { r.avatar = 1; r.attack_unit = 3; }, 23},
        {"attack building beats towing", [](UnitRecord& r) { r.attack_building = 0; r.tow_hopper = 1; }, 22},
        {"towing beats move", [](UnitRecord& r) { r.tow_hopper = 0; r.has_move = 1; }, 25},
        {"move beats guard", [](UnitRecord& r) { r.has_move = 1; r.guard = 1; }, 21},
        {"guard beats reserve", [](UnitRecord& r) { r.guard = 1; r.workshop_shift = 0; }, 24},
        {"worker without a load", [](UnitRecord& r) { r.workshop_shift = 2; r.load = 0.001f; }, 29},
        {"worker with a load", [](UnitRecord& r) { r.workshop_shift = 2; r.load = 0.5f; }, 20},
    };
    for (const Case& c : cases) {
        UnitRecord r;
        // Cleared before the row's setter runs; a set move flag would give 21 and mask the guard,
        // worker and idle rows.
        r.has_move = 0;
        c.set(r);
        UnitColumns u;
        u.push(r);
        EXPECT_EQ(status::default_code(u, 0), c.code) << c.name;
    }
}
