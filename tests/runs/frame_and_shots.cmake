# Whole-game runs of the frame and the shots: fresh worlds, `--shot` pictures, in-game
# screenshots, loading a slot, the autoplay benchmark and the AI smoke spectator.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

vesk_run_test(NAME loadslot_fresh_world EXIT_AFTER 20 EXPECT_EXIT 2
  ENV VESK_LOADSLOT=x VESK_SAVESHOT=missing.sav VESK_GATEFP=x
  EXPECT_LINES "SAVESHOT: сейв «missing.sav» не прочитан:" "GATEFP: сейв слот 0 не прочитан:"
               "LOADSLOT: сейв слот 9 не прочитан:" "FPS:")
# A fresh world seen from 300 m: every effect renderer updates and draws in the frame's laps.
vesk_run_test(NAME effects_fresh_world EXIT_AFTER 20 EXPECT_EXIT 2
  ENV VESK_LOADSLOT=x VESK_ALT=300 VESK_BUBDBG=1 VESK_ROCKDBG=1
  EXPECT_LINES "WATCHDOG_EXIT: VESK_EXIT_AFTER=20" "BUBDBG: статусов" "ROCKDBG камней" "FPS:"
  EXPECT_NO_LINES " error vesk" "GL error")
vesk_run_test(NAME shot_320x200 ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200
  EXPECT_LINES "Saved screenshot to x.png" "WORLD_SEED=42 (центр 19.97297,15.00732)"
               "SKY_DBG vesk_time=" "SKY_DBG atmo=" "SKY_DBG Солнце: высота" "SKY_DBG Фобос : высота" "SKY_DBG Деймос: высота"
  EXPECT_PNG x.png 320 200
  PROBE x.png reddish)
# From orbit the globe covers the whole cap: its warm-up frames take minutes under the sanitizers.
vesk_run_test(NAME shot_globe_from_orbit ARGS --shot x.png EXIT_AFTER 480 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_ALT=20000000
  EXPECT_LINES "Saved screenshot to x.png"
  EXPECT_NO_LINES " error vesk"
  EXPECT_PNG x.png 320 200
  PROBE x.png globe)
# Close to the ground the unit-scale scene's units are drawn by the unit renderer, around its
# reactor; the picture must be more than one flat colour (the start's wall, drawn as a cylinder
# 34 m tall over the focus, once hid everything under its lid).
vesk_run_test(NAME shot_units_at_60m ARGS --shot x.png EXIT_AFTER 180 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_ALT=60 VESK_SCALECMP=1
  EXPECT_LINES "Saved screenshot to x.png" "UNITS render: count=" ", alt=60, "
  EXPECT_NO_LINES " error vesk" "UNITS render: count=0," "capture failed"
  EXPECT_PNG x.png 320 200
  PROBE x.png varied)
vesk_run_test(NAME shot_small_size_keeps_window ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=63 VESK_SHOTH=200
  EXPECT_LINES "Saved screenshot to x.png"
  EXPECT_PNG x.png 1280 800)
# F12TEST's one in-game shot, taken 6 s into a fresh world, lands in the data root's screenshots.
vesk_run_test(NAME f12test_one_ingame_shot EXIT_AFTER 20 EXPECT_EXIT 2
  ENV VESK_LOADSLOT=x VESK_F12TEST=1
  EXPECT_LINES "📷 СКРИНШОТ сохранён: "
  EXPECT_NO_LINES "скриншот не сохранён"
  EXPECT_DATA_PNG screenshots/tessarin_*.png 1280 800)
vesk_run_test(NAME shot_unknown_format_fails ARGS --shot x.xyz EXIT_AFTER 240 EXPECT_EXIT 1
  EXPECT_LINES "capture failed: ")
# A still scene shot twice: the same picture outside the readouts, whose frame rate differs.
# The view is panned off the start units, whose animation and status windows follow the clock.
vesk_run_test(NAME shot_still_scene_twice ARGS --shot x.png SECOND_ARGS --shot y.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_PAN=0,300
  EXPECT_LINES "Saved screenshot to x.png" "Saved screenshot to y.png"
  EXPECT_PNG y.png 320 200
  PROBE x.png same y.png)
# One unit on the steepest patch near the start, seen from behind from 3.2 m.
vesk_run_test(NAME shot_tessdemo ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_TESSDEMO=Cliff-Rear
  EXPECT_LINES "Saved screenshot to x.png" "TESSDEMO view=rear unit="
  EXPECT_NO_LINES " error vesk" "capture failed"
  EXPECT_PNG x.png 320 200
  PROBE x.png reddish)
# A landing pad placed at the focus and seen from 30 m east.
vesk_run_test(NAME shot_building_side ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_BSHOT=pad,side,90,30
  EXPECT_LINES "Saved screenshot to x.png" "VESK_BSHOT: LandingPad side az=90° dist=30.0 м"
  EXPECT_NO_LINES " error vesk" "capture failed"
  EXPECT_PNG x.png 320 200)
# A person's view east into the sky, and both shadow layers' statistics before the final pass.
vesk_run_test(NAME shot_skycam_shadowdump ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_SKYCAM=90 VESK_SHADOWDUMP=1
  EXPECT_LINES "Saved screenshot to x.png" "SKY_DBG Солнце: высота" "ТЕНИ-ДАМП ближний: текселей" "ТЕНИ-ДАМП рельеф: текселей"
  EXPECT_NO_LINES " error vesk" "capture failed"
  EXPECT_PNG x.png 320 200)
# The hopper cockpit staged over the world with its sample flight.
vesk_run_test(NAME shot_uitest_hopper ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_UITEST=hopper
  EXPECT_LINES "Saved screenshot to x.png"
  EXPECT_NO_LINES " error vesk" "capture failed"
  EXPECT_PNG x.png 320 200)
# The AI smoke spectator for a minute of play: the director's reports every 300 ticks with a
# picture each, the statistics at tick 1800; the run stops at the statistics.
vesk_run_test(NAME aismoke_director_shots EXIT_AFTER 240
  ENV VESK_AISMOKE=1 VESK_DIRSHOTS=shots
  STOP_AFTER_LINES "^AISMOKE_STAT tick=18"
  EXPECT_LINES "DIRECTOR сцена=" " события: стройки=" "AISMOKE_STAT tick=18" " | P1: юн="
  EXPECT_NO_LINES " error vesk" "скриншот не сохранён"
  EXPECT_PNG shots/dir_000003.png 1280 800)
# The autoplay benchmark over the staged battle: its result line after 33 s, exit 0; its
# figures are software-GL rates, only their form is checked.
vesk_run_test(NAME autoplay_result EXIT_AFTER 180 EXPECT_EXIT 0
  ENV VESK_AUTOPLAY=1
  EXPECT_LINES "AUTOPLAY_RESULT min=" " frames=" " (бой 1000x1000 + панорама + зум, 30 c)"
  EXPECT_NO_LINES " error vesk" "WATCHDOG_EXIT")
# VESK_SAVESHOT: a file that is no save leaves the freshly seeded world; "+3" names slot 3
# (none in a fresh data folder). Both runs stop once the seeded world's frames are counted.
vesk_run_test(NAME saveshot_not_a_save EXIT_AFTER 60
  ENV VESK_SAVESHOT=${CMAKE_SOURCE_DIR}/README.md
  STOP_AFTER_LINES "FPS: "
  EXPECT_LINES "SAVESHOT: сейв «${CMAKE_SOURCE_DIR}/README.md» не прочитан: битый файл" "WORLD_SEED=" "FPS:")
vesk_run_test(NAME saveshot_slot_plus_3 EXIT_AFTER 60
  ENV VESK_SAVESHOT=+3
  STOP_AFTER_LINES "FPS: "
  EXPECT_LINES "SAVESHOT: сейв «3» не прочитан:" "WORLD_SEED=" "FPS:")
# A real slot 3, written by the game's save writer, is loaded instead of the seeded world; the
# run stops once the load is reported.
add_test(NAME run.saveshot_slot_file
  COMMAND vesk_save_slot --data-dir ${CMAKE_BINARY_DIR}/runs/saveshot_slot_file --slot 3 --ticks 90 --name "CI SLOT 4")
set_tests_properties(run.saveshot_slot_file PROPERTIES ENVIRONMENT VESK_SEED=${VESK_GATE_SEED}
  FIXTURES_SETUP saveshot_slot LABELS vesk_run)
vesk_run_test(NAME saveshot_saved_slot EXIT_AFTER 60
  ENV VESK_SAVESHOT=+3
  DATA_FILES ${CMAKE_BINARY_DIR}/runs/saveshot_slot_file/saves/slot_3.sav saves/slot_3.sav
  STOP_AFTER_LINES "СОХРАНЕНИЕ «CI SLOT 4» загружено \\(тик 90\\)" "FPS: "
  EXPECT_LINES "WORLD_SEED=${VESK_GATE_SEED} "
  EXPECT_NO_LINES "SAVESHOT: сейв" " error vesk")
set_tests_properties(run.saveshot_saved_slot PROPERTIES FIXTURES_REQUIRED saveshot_slot)
