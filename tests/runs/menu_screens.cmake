# Whole-game runs that photograph each menu screen once (`--shot` with VESK_MENU): no world
# starts; the screen is drawn over the sky. The model picker, the save screen's access warning
# and the settings' audio page have their runs in menus.cmake.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

foreach(screen IN ITEMS url modes files saves browse settings settings_controls settings_experimental main)
  vesk_run_test(NAME shot_menu_${screen} ARGS --shot x.png EXIT_AFTER 120 EXPECT_EXIT 0
    ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_MENU=${screen}
    EXPECT_LINES "Saved screenshot to x.png"
    EXPECT_NO_LINES "WORLD_SEED=" " error vesk"
    EXPECT_PNG x.png 320 200)
endforeach()
