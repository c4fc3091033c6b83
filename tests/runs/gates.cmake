# Whole-game runs of the self-test gates (the colony gates, BUSTEST, WORKSHOPTEST, MAPTEST, the
# hopper demo and the watchers).
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# A gate world at world start: the sites searched, the colony ordered through the bus.
vesk_run_test(NAME gate_world_workshop EXIT_AFTER 20 EXPECT_EXIT 2
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_LOADSLOT=x VESK_WORKSHOPTEST=1
  EXPECT_LINES "WORKSHOPTEST: площадка MainBase выбрана с перепадом"
               "CEXDEMO: тестовая колония и камера заказаны только через BUS; BUS_ONLY=1" "FPS:"
  EXPECT_NO_LINES " error vesk")
# The propellant logistics of the seeded colony run by themselves: tankers fill the pad's tanks
# after the water grant; the chain from feedstock to fuel at the pad.
vesk_run_test(NAME gate_fueltest EXIT_AFTER 540 WALL 165 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_FUELTEST=1
  EXPECT_LINES "FUELTEST_RESULT OK: танкеры доставили " "; BUS_ONLY=1 SCREENSHOTS_MAX=2"
  EXPECT_NO_LINES "FUELTEST_RESULT FAIL"
  EXPECT_PNG works/screenshots/fueltest/01_криозавод_танкер.png 1280 800
             works/screenshots/fueltest/02_пад_слив_топлива.png 1280 800)
vesk_run_test(NAME gate_isrutest EXIT_AFTER 540 WALL 163 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_ISRUTEST=1
  EXPECT_LINES "ISRUTEST_RESULT OK: сырьё доехало до Сабатье " ";                  BUS_ONLY=1 SCREENSHOTS_MAX=2"
  EXPECT_NO_LINES "ISRUTEST_RESULT FAIL"
  EXPECT_PNG works/screenshots/isrutest/isru_complex.png 1280 800
             works/screenshots/isrutest/isru_node.png 1280 800)
# The port watch films builders from its cycling heights. At a building of a watched kind it
# films the units at its ports: with a unit in a gate under an open door the verdict is OK, under
# closed doors FAIL; a watch that never saw a unit in a gate is NODATA.
# The pictures fall on whatever ticks the world has reached, which depends on the machine's
# speed. At the warehouse a carrier's visit gives about one picture in six inside the gate, so
# 24 pictures see one on any machine and its run asks for OK. At the electrolyzer it is about one
# in 24 (one inside on an idle machine, none on a crowded one), so its run asks only that no
# gate was closed on a unit; SeededColonyWatch.PortWatchesOfEveryKindSeeOpenGates, with fixed
# ticks, asks for OK there. 24 pictures: 190 to 260 s on a crowded machine.
vesk_run_test(NAME gate_portwatch_build EXIT_AFTER 300 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_PORTWATCH=build VESK_PORTWATCHN=3
  EXPECT_LINES "PORTWATCH-СТРОЙКА кадр 02: " "PORTWATCH_RESULT OK: снято 3 кадров стройки, папка works/screenshots/portwatch"
  EXPECT_PNG works/screenshots/portwatch/build_00.png 1280 800 works/screenshots/portwatch/build_02.png 1280 800)
# The kinds whose ports the seeded colony's carriers enter (docs/gates.md says why the others
# have no run), each under one of the names the switch accepts for it. At the warehouse the
# ISRU chain watch runs beside it in the same colony: status lines only (one in the first frame
# at or past each minute of the world's ticks), never a verdict.
foreach(row IN ITEMS "warehouse:Warehouse:OK:VESK_ISRUTEST=1;VESK_ISRUWATCH=1" "electrolyzer:Electrolyzer:OK or NODATA:")
  string(REPLACE ":" "|" row "${row}")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 value)
  list(GET fields 1 kind)
  list(GET fields 2 verdict)
  list(SUBLIST fields 3 -1 extra)
  string(TOLOWER ${kind} name)
  # The verdict word stands before the kind: OK asked for, or any verdict but FAIL.
  set(result "PORTWATCH_RESULT OK")
  if(NOT verdict STREQUAL "OK")
    set(result "")
  endif()
  # The chain watch's own lines: at least one status line, so that a watch that prints none fails.
  set(watch_lines "")
  if(extra)
    set(watch_lines "ISRUTEST: тик ")
  endif()
  vesk_run_test(NAME gate_portwatch_${name} EXIT_AFTER 600 EXPECT_EXIT 0
    ENV VESK_SEED=${VESK_GATE_SEED} VESK_PORTWATCH=${value} VESK_PORTWATCHN=24 ${extra}
    EXPECT_LINES "PORTWATCH кадр 23: ${kind} " "${result}: ${kind} кадров 24 (робот в воротах при ОТКРЫТОЙ створке "
                 "при ЗАКРЫТОЙ 0), кадры в works/screenshots/portwatch" ${watch_lines}
    EXPECT_NO_LINES "ISRUTEST_RESULT" "PORTWATCH_RESULT FAIL"
    EXPECT_PNG works/screenshots/portwatch/port_${name}_23.png 1280 800)
endforeach()
# The watchers start no world and press no Play: a fresh world from the missing slot. The
# colony watch never ends by itself; the run stops at its first tour's last picture.
# The gates' clocks gather at most 0.1 s a frame: the 10 s period and the five views of the
# one colony (the opponent starts without a main base) take about 170 frames.
vesk_run_test(NAME gate_colonywatch EXIT_AFTER 360
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_LOADSLOT=x VESK_COLONYWATCH=1 VESK_COLONYWATCH_PERIOD=10 VESK_CEXDEMO=1
  STOP_AFTER_LINES "Saved screenshot to works/screenshots/colonywatch/cw_r001_f0_c00_w\\.png"
  EXPECT_LINES "COLONYWATCH сторона 0: юнитов " "COLONYWATCH сторона 1: юнитов "
               "COLONYWATCH цикл 1: колоний в облёте 1 (кадров 5)" "COLONYWATCH f=0 c=00 жителей "
  EXPECT_PNG works/screenshots/colonywatch/cw_r001_f0_c00_top.png 1280 800
             works/screenshots/colonywatch/cw_r001_f0_c00_w.png 1280 800)
vesk_run_test(NAME gate_shadowstress EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_LOADSLOT=x VESK_SHADOWSTRESS=1000
  EXPECT_LINES "SHADOWSTRESS: заказано 1000 тессарин (1 партий по 1000) у фокуса камеры"
               "SHADOWSTRESS полнота (худший кадр): " "SHADOWSTRESS_RESULT OK"
  EXPECT_PNG works/screenshots/shadowstress/shadowstress_0.png 1280 800
             works/screenshots/shadowstress/shadowstress_1.png 1280 800)
# The landing-pad gate in the colony ordered without a pad: the eight buildings stand, the pad's
# price is topped up, the catalogue checked and photographed, the pad built by the catalogue's
# button on a visible valid site, powered, served by its hopper and photographed.
vesk_run_test(NAME gate_buildpad EXIT_AFTER 420 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_BUILDPADTEST=1
  EXPECT_LINES "BUILDPAD_GATE: 8 зданий без LandingPad, 40 тессарин"
               "BUILDPAD 2: UiList=8, сетка 6+2, ширина"
               "BUILDPAD 6: пад #"
               "BUILDPAD_RESULT OK: UI_IDS=8 ROWS=2 COLS=6 WIDTH_PX="
  EXPECT_FILES works/screenshots/buildpadtest/01_build_catalog.png works/screenshots/buildpadtest/02_landing_pad_built.png
               works/screenshots/buildpadtest/buildpad_result.txt)
# Real clicks on the factory's queue regulator in the full colony, then the store's panel.
vesk_run_test(NAME gate_factoryui EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_FACTORYUI=1
  EXPECT_LINES "FACTORYUI 1: фабрика #" "FACTORYUI 2: после двух «+» очередь фабрики = " "FACTORYUI 3: панель хранилища #"
               "FACTORYUI_RESULT OK: реальные клики по регулятору панели — «+»×2 дали очередь "
               "запасы штаба/склада в панелях совпали с sim"
  EXPECT_NO_LINES "FACTORYUI_RESULT FAIL"
  EXPECT_PNG works/screenshots/factoryui/01_plus.png 1280 800
             works/screenshots/factoryui/02_minus.png 1280 800
             works/screenshots/factoryui/03_store.png 1280 800)
# The bars' HUD button clicked off over the demo colony's first producer, then the catalogue.
vesk_run_test(NAME gate_barstest EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_BARSTEST=1 VESK_CEXDEMO=1
  EXPECT_LINES "BARSTEST 1: полос над зданиями "
               "BARSTEST_RESULT OK: реальный клик по кнопке — было "
               " полос, стало 0"
  EXPECT_NO_LINES "BARSTEST_RESULT FAIL"
  EXPECT_PNG works/screenshots/barstest/01_bars_on.png 1280 800
             works/screenshots/barstest/02_bars_off.png 1280 800
             works/screenshots/barstest/03_catalog.png 1280 800)
# The cockpit gates on the pilot's colony; each picture waits for the one before it, so the
# last one written proves the whole series.
vesk_run_test(NAME gate_hopfp EXIT_AFTER 480 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_HOPFP=1
  EXPECT_LINES "HOPFP 1: полная колония подтверждена — 40 тессарин"
               "HOPFP_RESULT OK: FULL_COLONY=1 MONITOR_VIEW=1 MANUAL_FLIGHT=1 MAX_ALT="
               " EXIT_UI_ID=FpExit ESC_BUS_ROUTE=1 CAMERA_QUERY=1 LANDED_STATE=0 SCREENSHOTS=3 BUS_ONLY=1"
  EXPECT_PNG works/screenshots/hopfp/03_cockpit_exit.png 1280 800)
vesk_run_test(NAME gate_rockground EXIT_AFTER 300 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_HOPFP=rocks
  EXPECT_LINES "ROCKGROUND 2: поворот 36° -> 186° через HopperCtl, тяга 0%"
               "ROCKGROUND_RESULT OK: FULL_COLONY=1 COCKPIT_SIDE_VIEW=1 LANDED_ALT="
               " ZERO_THRUST_COMMAND=1 CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1"
  EXPECT_PNG works/screenshots/hopfp/02_rocks_course_186.png 1280 800)
vesk_run_test(NAME gate_hopfp_f4 EXIT_AFTER 360 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_HOPFP=f4
  EXPECT_LINES "HOPFP_F4_RESULT OK: FULL_COLONY=1 THROTTLE_UI_ID=HopperThrottle SLIDER_TO_SIM=1 "
  EXPECT_NO_LINES "HOPFP_F4_RESULT FAIL"
  EXPECT_FILES works/screenshots/hopfp/hopfp_f4_result.txt)
# SAVETEST: a save taken mid-flight from the in-game menu is loaded again and the flight goes on.
# The flight checkpoint is the hopper seen with the save's tick while the menu pauses the world,
# and the check after the load reads the loaded world before its thread runs on, so slow frames
# (runs beside it) do not move the hopper's 6 km a second between the two.
vesk_run_test(NAME gate_savetest EXIT_AFTER 420 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_SAVETEST=1
  EXPECT_LINES "SAVETEST 3: СОХРАНИТЬ в слот 10 через шину (тик " "SAVETEST H5: TSAVE002 восстановил полёт: пассажиров 3, "
               "SAVETEST_RESULT OK: TSAVE002 продолжил мир и полёт с тика "
  EXPECT_NO_LINES "SAVETEST_RESULT FAIL"
  EXPECT_PNG works/screenshots/savetest/01_boarded.png 1280 800
             works/screenshots/savetest/02_in_flight.png 1280 800
             works/screenshots/savetest/03_loaded_in_flight.png 1280 800)
# First person through the eye button; the OK line closes the program through the quit flag,
# so the frame still writes the exit picture.
vesk_run_test(NAME gate_fptest EXIT_AFTER 120 EXPECT_EXIT 0
  ENV VESK_FPTEST=1
  EXPECT_LINES "FPTEST 5: аватар проехал "
               "FPTEST_RESULT OK: вход/движение/выстрел/выход через шину, кадры в works/screenshots/fptest"
  EXPECT_PNG works/screenshots/fptest/03_fp_exit.png 1280 800)
# PERFTEST without the scripted enemy base fails as soon as the game runs.
vesk_run_test(NAME perftest_no_enemy EXIT_AFTER 120 EXPECT_EXIT 1
  ENV VESK_PERFTEST=1 VESK_NOENEMY=1
  EXPECT_LINES "PERFTEST: Play через шину" "PERFTEST_RESULT FAIL: вражеской базы нет (VESK_NOENEMY выключи)"
  EXPECT_NO_LINES "PERFTEST: камера")
# The bus acceptance run: a whole game from the menu to the exit through the bus alone. Its
# pauses are frame time, so on a busy machine (a second per frame) it needs the longer bound.
vesk_run_test(NAME bustest EXIT_AFTER 540 EXPECT_EXIT 0
  ENV VESK_BUSTEST=1
  EXPECT_LINES "BUSTEST_RESULT OK: сценарий (Play→найти тессарину→камера 100м→скрин→выделить→ШТАБ→зелёное место→постройка→готово→ТУР ЗАЛЕЖЕЙ→кнопка +1000→Query::State→Move отряда→серия кадров марша→меню→Exit) пройден ТОЛЬКО через шину"
  EXPECT_NO_LINES "RESULT FAIL"
  EXPECT_PNG works/bustest/02_hq_panel.png 1280 800
  EXPECT_FILES
    works/bustest/01_unit.png works/bustest/01_unit.png.json works/bustest/02_hq_close.png
    works/bustest/02_hq_close.png.json works/bustest/02_hq_fp_0.png works/bustest/02_hq_fp_0.png.json
    works/bustest/02_hq_fp_1.png works/bustest/02_hq_fp_1.png.json works/bustest/02_hq_fp_2.png
    works/bustest/02_hq_fp_2.png.json works/bustest/02_hq_fp_3.png works/bustest/02_hq_fp_3.png.json
    works/bustest/02_hq_fp_4.png works/bustest/02_hq_fp_4.png.json works/bustest/02_hq_fp_5.png
    works/bustest/02_hq_fp_5.png.json works/bustest/02_hq_fp_6.png works/bustest/02_hq_fp_6.png.json
    works/bustest/02_hq_fp_7.png works/bustest/02_hq_fp_7.png.json works/bustest/02_hq_zone.png
    works/bustest/02_hq_zone.png.json works/bustest/02_built.png works/bustest/02_built.png.json
    works/bustest/02_hq_panel.png works/bustest/02_hq_panel.png.json works/bustest/03_deposits_zoomout.png
    works/bustest/03_deposits_zoomout.png.json works/bustest/04_deposits_faraway.png works/bustest/04_deposits_faraway.png.json
    works/bustest/05_spawn_1000.png works/bustest/05_spawn_1000.png.json works/bustest/06_march_0.png
    works/bustest/06_march_0.png.json works/bustest/06_march_1.png works/bustest/06_march_1.png.json
    works/bustest/06_march_2.png works/bustest/06_march_2.png.json)
# The same run measuring the frame rate at the finished headquarters; the rate is the GPU's,
# so only the line's form is checked.
vesk_run_test(NAME hqperf EXIT_AFTER 420 EXPECT_EXIT 0
  ENV VESK_HQPERF=ci
  EXPECT_LINES "HQPERF ci: прогрев 20 с завершён; начинаю замер 30 с" "HQPERF_RESULT label=ci avg=" " BUS_ONLY=1"
               "HQPERF_EXIT OK: MenuExit нажат через BUS"
  EXPECT_NO_LINES "BUSTEST 9:" "BUSTEST 11:" "BUSTEST 12:" "RESULT FAIL")
# The workshop world: both carrier queues served, the inspector's look and the colony tour.
vesk_run_test(NAME workshoptest EXIT_AFTER 720 WALL 189 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_WORKSHOPTEST=1
  EXPECT_LINES "WORKSHOPTEST_RESULT OK: постройка→две очереди→вход→выход→FP-осмотр→тур 6 зданий→выход; BUS_ONLY=1"
  EXPECT_NO_LINES "WORKSHOPTEST FAIL" "WORKSHOPTEST_RESULT FAIL"
  EXPECT_PNG works/screenshots/workshoptest/04_workshop_fp.png 1280 800
  EXPECT_FILES
    works/screenshots/workshoptest/00_workshop_ready.png works/screenshots/workshoptest/01_input_transfer.png
    works/screenshots/workshoptest/02_output_transfer.png works/screenshots/workshoptest/03_workshop_result.png
    works/screenshots/workshoptest/04_workshop_fp.png works/screenshots/workshoptest/05_01_MainBase.png
    works/screenshots/workshoptest/05_02_Warehouse.png works/screenshots/workshoptest/05_03_Extractor.png
    works/screenshots/workshoptest/05_04_TessFactory.png works/screenshots/workshoptest/05_05_Reactor.png
    works/screenshots/workshoptest/05_06_Fabricator.png)
# MAPTEST over a small written pack and over the legacy terrain: the fly-over and its report.
# Software GL fails the frame-rate limits, so the verdict is FAIL (exit 1); the report's form,
# the render thread's decodes and the seam are checked after each run. The fly-over takes
# about 345 frames of at most 0.1 s each; under the sanitizers a frame of the battle took
# nearly a second, so both play the optimised game (HEAVY).
add_executable(vesk_fixture_pack tools/fixture_pack.cpp tests/map_pack/pack_writer.cpp)
target_include_directories(vesk_fixture_pack PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vesk_fixture_pack PRIVATE vesk_terrain)
set(maptest_pack ${CMAKE_BINARY_DIR}/fixtures/maptest_pack)
add_test(NAME run.maptest_pack_files COMMAND vesk_fixture_pack ${maptest_pack})
set_tests_properties(run.maptest_pack_files PROPERTIES FIXTURES_SETUP maptest_pack_files LABELS vesk_run)
vesk_run_test(NAME maptest_pack HEAVY EXIT_AFTER 540 EXPECT_EXIT 1
  ENV VESK_MAPTEST=1 VESK_TERRAIN_BACKEND=pack VESK_PACK_PATH=${maptest_pack}
  EXPECT_LINES "Рельеф: VeskPack «mars»" "MAPTEST: шов граней рельефа max " "MAPTEST: Play через шину (конфиг включил бой 1000×1000)"
               "MAPTEST: точка 1/5 — Olympus Mons" "MAPTEST: точка 5/5 — северная полярная зона" "MAPTEST gates: FAIL — "
  EXPECT_NO_LINES "WATCHDOG_EXIT" "шов-проверка не удалась")
vesk_run_test(NAME maptest_legacy HEAVY EXIT_AFTER 540 EXPECT_EXIT 1
  ENV VESK_MAPTEST=1 VESK_TERRAIN_BACKEND=legacy
  EXPECT_LINES "MAPTEST: Play через шину (конфиг включил бой 1000×1000)" "MAPTEST: точка 5/5 — северная полярная зона"
               "MAPTEST gates: FAIL — "
  EXPECT_NO_LINES "WATCHDOG_EXIT" "MAPTEST: шов")
set_tests_properties(run.maptest_pack PROPERTIES FIXTURES_REQUIRED maptest_pack_files FIXTURES_SETUP maptest_pack_output)
set_tests_properties(run.maptest_legacy PROPERTIES FIXTURES_SETUP maptest_legacy_output)
foreach(terrain IN ITEMS pack legacy)
  add_test(NAME run.maptest_${terrain}_report
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/runs/maptest_${terrain}/output.txt -DTERRAIN=${terrain}
      -P ${CMAKE_SOURCE_DIR}/cmake/maptest_check.cmake)
  set_tests_properties(run.maptest_${terrain}_report PROPERTIES FIXTURES_REQUIRED maptest_${terrain}_output LABELS vesk_run)
endforeach()
# The camera zooms out and back in over the first unit: eleven pictures at rest and moving.
# About 90 frames of 0.1 s of gate time: 42 s of wall time, 91 s on a crowded machine.
set(zoom_dir works/screenshots/shadowzoom)
vesk_run_test(NAME gate_shadowzoom EXIT_AFTER 180 EXPECT_EXIT 0
  ENV VESK_SHADOWZOOM=1
  EXPECT_LINES "SHADOWZOOM_RESULT кадров 11 · самый быстрый шаг камеры " " м/кадр · папка ${zoom_dir}"
  EXPECT_NO_LINES "скриншот не сохранён"
  EXPECT_PNG ${zoom_dir}/00_покой-низко.png 1280 800 ${zoom_dir}/10_покой-итог.png 1280 800
  EXPECT_FILES
    ${zoom_dir}/01_отъезд.png ${zoom_dir}/02_отъезд.png ${zoom_dir}/03_отъезд.png ${zoom_dir}/04_отъезд.png
    ${zoom_dir}/05_покой-высоко.png ${zoom_dir}/06_наезд.png ${zoom_dir}/07_наезд.png ${zoom_dir}/08_наезд.png
    ${zoom_dir}/09_наезд.png)
# The warehouse ramp stand of the gate world: eight pictures from above, the model and the
# observer on the ramp, six first-person pictures of the facade. About 780 frames of 0.1 s
# of gate time: under the sanitizers 300 to 550 s at 0.3 to 0.6 s a frame, so it plays the
# optimised game (HEAVY): 194 s on half the cores under twice their count of jobs.
set(stand_dir works/screenshots/gatestand)
vesk_run_test(NAME gate_gatestand HEAVY EXIT_AFTER 720 WALL 194 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_GATESTAND=1
  EXPECT_LINES "GATESTAND 2: склад готов (BuildingNear), камера наведена через BUS"
               "GATESTAND замер: модель в " "GATESTAND_RESULT OK: кадры в ${stand_dir}"
  EXPECT_NO_LINES "GATESTAND_RESULT FAIL"
  EXPECT_PNG ${stand_dir}/top_07.png 1280 800 ${stand_dir}/fp_05.png 1280 800
  EXPECT_FILES
    ${stand_dir}/top_00.png ${stand_dir}/top_01.png ${stand_dir}/top_02.png ${stand_dir}/top_03.png
    ${stand_dir}/top_04.png ${stand_dir}/top_05.png ${stand_dir}/top_06.png
    ${stand_dir}/fp_00.png ${stand_dir}/fp_01.png ${stand_dir}/fp_02.png ${stand_dir}/fp_03.png ${stand_dir}/fp_04.png)
# The same site watched while the seeded colony's carriers come and go (the propellant chain's
# colony, seeded for ISRUTEST in its soak mode): the watch must analyse pictures, so a run in
# which no unit passes a gate (NODATA) fails. The verdict is asserted by SeededColonyWatch on the
# same colony stepped without a window: here the world differs from run to run (frames land on
# other ticks, and the camera's moves regenerate the deposits then), and in some runs an idle unit
# stands in a closed gate's zone while the watch looks, so the run stops at the result line
# whatever it says.
vesk_run_test(NAME gate_gatewatch EXIT_AFTER 720
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_GATESTAND=1 VESK_GATEWATCH=1 VESK_ISRUTEST=1 VESK_ISRUSOAK=1
  STOP_AFTER_LINES "^GATEWATCH_RESULT "
  EXPECT_LINES "GATESTAND 2: склад готов (BuildingNear), камера наведена через BUS" "GATEWATCH: слежу за носильщиком #"
               "GATEWATCH кадр 0_00: "
  EXPECT_NO_LINES "GATEWATCH_RESULT NODATA" "GATESTAND_RESULT" "ISRUTEST_RESULT FAIL" "WATCHDOG_EXIT")
# Sixty scripted mouse pans over the default spot at 326 m: no step above 2608 m, at least
# 978 m in all. The gestures take 1020 frames of the game: 240 to 500 s under the sanitizers,
# so it plays the optimised game (HEAVY).
vesk_run_test(NAME gate_pantest HEAVY EXIT_AFTER 720 WALL 214 EXPECT_EXIT 0
  ENV VESK_PANTEST=1
  EXPECT_LINES "PANTEST_RESULT worst_step=" " м (порог срыва 2608.0 м); суммарный сдвиг "
               " м (порог живости 978.0 м); ground " " alt 326.0"
  EXPECT_NO_LINES "PANTEST: ПАНОРАМА НЕ ДВИГАЕТ КАМЕРУ" "WATCHDOG_EXIT" " error vesk")
# The hopper demo to its verdict: out to the far pad and back, then the hopper refuelled on the
# home pad by the colony's tankers while the colony uses water. The demo never ends by itself:
# the run stops at the result line. The status line and the follow camera come in the first
# frame at or past every 60th and 30th tick of the world, however slow the frames, so both are
# checked (the camera over the flights above 2 km).
vesk_run_test(NAME gate_hopdemo EXIT_AFTER 900 WALL 294
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_HOPDEMO=fly
  STOP_AFTER_LINES "^HOPDEMO_RESULT ok "
  EXPECT_LINES "HOPDEMO 1: вода и камера исходного пада — через BUS" "HOPDEMO 2: старт к дальнему паду через BUS"
               "HOPDEMO 3: дальний пад, возврат через BUS" "HOPDEMO 4: возврат, бак="
               "HOPDEMO_RESULT ok BUS_ONLY=1 OUT_AND_BACK=1 REFUEL=1 fuel_before="
               "HOPDEMO: stage=3 state=1 " "HOPDEMO_CAMERA "
  EXPECT_NO_LINES " error vesk" "WATCHDOG_EXIT")
