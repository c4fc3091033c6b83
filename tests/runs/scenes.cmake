# Whole-game runs of the `--shot` scene switches that no other run stages. Switches that do not
# undo each other share one process: each prints its line (where it has one) and the picture
# is written. The scenes already run elsewhere: VESK_TESSDEMO, VESK_BSHOT's side view,
# VESK_SKYCAM with VESK_SHADOWDUMP, VESK_UITEST=hopper, VESK_SCALECMP, VESK_PAN
# (frame_and_shots.cmake).
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# The group walk of every player unit, aged 20 ticks, under the factory panel at UI scale 1.5.
vesk_run_test(NAME shot_scene_legs ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_LEGS=1 VESK_PRESTEPS=20 VESK_UITEST=factory VESK_UISCALE=1.5
  EXPECT_LINES "Saved screenshot to x.png" "SKY_DBG Солнце: высота"
  EXPECT_NO_LINES " error vesk" "capture failed"
  EXPECT_PNG x.png 320 200)
# The trajectory test of the first forty units toward a far angle, seen at a given focus, under
# the electrolyzer panel with the HUD collapsed.
vesk_run_test(NAME shot_scene_trajectory ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_TEST=1 VESK_TRAJFAR=0.01 VESK_FOCUS=19.98,15.0 VESK_UITEST=bars
      VESK_HUDCOLLAPSED=1
  EXPECT_LINES "Saved screenshot to x.png"
  EXPECT_NO_LINES " error vesk" "capture failed"
  EXPECT_PNG x.png 320 200)
# Beside the scripted enemy base's headquarters (the laser demo's world, 420 m east and 160 m
# north of the start, where the camera is panned): one unit put near it
# stands on its gate ramp and is seen from 6 m aside; then the enemy commander is woken until
# its first beam; the hopper cockpit with its help overlay scrolled. The single-unit demo's
# camera comes last and shows the unit on the ramp.
vesk_run_test(NAME shot_scene_gate ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_LASERDEMO=1 VESK_PAN=420,160 VESK_TESSDEMO=stand
      VESK_GATEFP=1 VESK_GATEKIND=hq VESK_GATEONRAMP=2 VESK_GATESIDE=6 VESK_UITEST=hopper VESK_HOPHELP=1
      VESK_HOPHELPSCROLL=40
  EXPECT_LINES "Saved screenshot to x.png" "GATEFP: MainBase найден; герой-тессарина в " "LASERDEMO: тик "
               "TESSDEMO view=stand "
  EXPECT_NO_LINES " error vesk" "capture failed" "герой-тессарина в -1.0 м"
  EXPECT_PNG x.png 320 200)
# Over the written map pack (gates.cmake's fixture, so the shot builds its detail window): a
# building showcase with a reactor being placed (its build grid evaluated), a half-built fuel
# plant of the other side from above, then the camera on the nearest ice deposit; no pre-step
# tick; the default (workshop) panel.
vesk_run_test(NAME shot_scene_building ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_TERRAIN_BACKEND=pack VESK_PACK_PATH=${maptest_pack}
      VESK_BSHOT=fuelplant,top,80 VESK_BSHOT_PROGRESS=0.5 VESK_BSHOT_FACTION=1 VESK_DEPDBG=1 VESK_DEPKIND=ice
      VESK_BCAM=1 VESK_SITEDEMO=1 VESK_PRESTEPS=0 VESK_UITEST=workshop
  EXPECT_LINES "Saved screenshot to x.png" "детальное окно (--shot): px " "VESK_BSHOT: FuelPlant top alt=80 м"
               "VESK_DEPDBG: " "SITEDEMO_RESULT pts="
  EXPECT_NO_LINES " error vesk" "capture failed"
  EXPECT_PNG x.png 320 200)
set_tests_properties(run.shot_scene_building PROPERTIES FIXTURES_REQUIRED maptest_pack_files)
# VESK_NOWIN: the same pack without the detail window; the workshop panel with the build
# catalogue open.
vesk_run_test(NAME shot_scene_pack_nowin ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=320 VESK_SHOTH=200 VESK_TERRAIN_BACKEND=pack VESK_PACK_PATH=${maptest_pack} VESK_NOWIN=1
      VESK_UITEST=build
  EXPECT_LINES "Saved screenshot to x.png" "Рельеф: VeskPack «mars»"
  EXPECT_NO_LINES " error vesk" "capture failed" "детальное окно (--shot)"
  EXPECT_PNG x.png 320 200)
set_tests_properties(run.shot_scene_pack_nowin PROPERTIES FIXTURES_REQUIRED maptest_pack_files)
