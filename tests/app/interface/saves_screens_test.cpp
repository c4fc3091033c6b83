// The settings screen's pack line as the menu frame hands it over.

#include "app/interface/saves_screens.h"

#include <gtest/gtest.h>

#include <memory>

#include "map_pack/pack.h"

namespace vesk::app {
namespace {

// No folder chosen, then a folder that does not open, then an open pack named by its stem.
TEST(SavesScreens, PackLineTellsWhetherThePackOpened) {
    AppState s;
    s.settings.pack_path.reset();
    EXPECT_EQ(pack_status_line(s), "ВЫБЕРИ ПАПКУ ПАКА ИЗ СПИСКА");
    s.settings.pack_path = "/nowhere/pack";
    EXPECT_EQ(pack_status_line(s), "ПАК НЕ ОТКРЫЛСЯ — ВЫБЕРИ ПАПКУ ИЗ СПИСКА");
    auto pack = std::make_shared<VeskPack>();
    pack->stem = "vesk_hrsc-v2";
    s.pack = pack;
    EXPECT_EQ(pack_status_line(s), "ПАК ОТКРЫТ: VESK_HRSC-V2");
    s.settings.pack_path.reset();  // found without a stored folder
    EXPECT_EQ(pack_status_line(s), "ПАК ОТКРЫТ: VESK_HRSC-V2");
}

}  // namespace
}  // namespace vesk::app
