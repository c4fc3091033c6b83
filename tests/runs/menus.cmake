# Whole-game runs of the menus: the plain start, menu shots and one MENUTEST control per run.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# A plain start is the main menu: menu frames only, until the watchdog ends the run.
vesk_run_test(NAME menu_until_watchdog EXIT_AFTER 5 EXPECT_EXIT 2
  ENV VESK_LOADSLOT=
  EXPECT_LINES "WATCHDOG_EXIT: VESK_EXIT_AFTER=5"
  EXPECT_NO_LINES "error vesk" "WORLD_SEED=" "FPS:")
# Menu shots: no world starts; the screen VESK_MENU names is drawn over the sky.
vesk_run_test(NAME shot_menu_llm ARGS --shot x.png EXIT_AFTER 120 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_MENU=llm
  EXPECT_LINES "Saved screenshot to x.png"
  EXPECT_NO_LINES "WORLD_SEED=" " error vesk"
  EXPECT_PNG x.png 320 200)
vesk_run_test(NAME shot_menu_saves_warn ARGS --shot x.png EXIT_AFTER 120 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_MENU=saves_warn
  EXPECT_LINES "Saved screenshot to x.png"
  EXPECT_NO_LINES "WORLD_SEED=" " error vesk"
  EXPECT_PNG x.png 320 200
  PROBE x.png amber)
vesk_run_test(NAME shot_menu_settings_audio ARGS --shot x.png EXIT_AFTER 120 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_MENU=settings_audio
  EXPECT_LINES "Saved screenshot to x.png"
  EXPECT_NO_LINES "WORLD_SEED=" " error vesk"
  EXPECT_PNG x.png 320 200
  PROBE x.png amber)
# One menu control per run, clicked where it is drawn at the end of a menu frame. The pan
# inertia stepper is drawn only in the touch layout, so "inertia" has no desktop run.
foreach(pair IN ITEMS exit:MenuExit play:MenuPlay files_yes:FilesAllowYes files_no:FilesAllowNo
                      grant:SettingsGrantAccess gfx:SettingsRenderScaleAuto)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 value)
  list(GET pair 1 control)
  vesk_run_test(NAME menutest_${value} EXIT_AFTER 60 EXPECT_EXIT 0
    ENV VESK_MENUTEST=${value}
    EXPECT_LINES "MENUTEST_RESULT ${control} => OK")
endforeach()
# A value of another letter case chooses no control: nothing is clicked, the watchdog ends the run.
vesk_run_test(NAME menutest_unknown_value EXIT_AFTER 20 EXPECT_EXIT 2
  ENV VESK_MENUTEST=PLAY
  EXPECT_LINES "WATCHDOG_EXIT: VESK_EXIT_AFTER=20"
  EXPECT_NO_LINES "MENUTEST_RESULT" "WORLD_SEED=")
