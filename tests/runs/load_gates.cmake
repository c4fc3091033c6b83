# The load gates' whole-game runs: PERFTEST's march and MARCHTEST in both modes, and the check
# that MAPTEST's verdict follows from its report's figures and limits. They play the optimised game
# (HEAVY): under the sanitizers the thousands of units gave 1 to 5 frames a second and the runs
# outlived their bounds on a crowded machine. PERFTEST's 32 s of march run on the gate's clock (at
# most 0.1 s a frame); MARCHTEST's pictures come every 75 ticks of the world's march, so slow
# frames cannot let the march reach the base's end before the series. With the machine's cores
# halved under twice their count of jobs PERFTEST took 187 s and MARCHTEST through the base 105 s.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# 5,000 units march through the enemy base: a PERF line each second of march, then the result.
vesk_run_test(NAME perftest_march HEAVY EXIT_AFTER 720 WALL 187 EXPECT_EXIT 0
  ENV VESK_PERFTEST=1
  EXPECT_LINES "PERFTEST: Play через шину" "PERF t=" "с wfps=" " | марш="
               "PERFTEST_RESULT tps_min=" " (5000 тессарин маршем через вражескую базу)"
  EXPECT_NO_LINES "PERFTEST_RESULT FAIL" "WATCHDOG_EXIT")
# 3,000 units over open ground (18 pictures) and through the enemy base (26), one picture every
# 2.5 s of the world's time, each after the one before it is on disk; last, the run's wall time
# in a loaded suite.
foreach(row IN ITEMS "1:open:18:на дальнюю точку:открытая местность:82" "base:base:26:СКВОЗЬ базу:сквозь базу:105")
  string(REPLACE ":" ";" fields "${row}")
  list(GET fields 0 value)
  list(GET fields 1 name)
  list(GET fields 2 count)
  list(GET fields 3 move)
  list(GET fields 4 mode)
  list(GET fields 5 wall)
  math(EXPR last "${count} - 1")
  if(last LESS 10)
    set(last "0${last}")
  endif()
  vesk_run_test(NAME marchtest_${name} HEAVY EXIT_AFTER 540 WALL ${wall} EXPECT_EXIT 0
    ENV VESK_MARCHTEST=${value}
    EXPECT_LINES "MARCHTEST: 3001 тессарин, Move ${move}" " кадр каждые 2.5 с"
                 "MARCHTEST_RESULT OK: ${count} кадров (${mode}) в works/screenshots/marchtest"
    EXPECT_NO_LINES "MARCHTEST_RESULT FAIL" "WATCHDOG_EXIT"
    EXPECT_PNG works/screenshots/marchtest/march_${name}_00.png 1280 800
               works/screenshots/marchtest/march_${name}_${last}.png 1280 800)
endforeach()
# Thousands of units each: one of the three at a time, so that a crowded machine does not draw
# 11,000 units at once (each run's pictures race the world's march).
set_tests_properties(run.perftest_march run.marchtest_open run.marchtest_base PROPERTIES RESOURCE_LOCK vesk_crowd)

# MAPTEST's verdict against its own figures, over both fly-overs' output (gates.cmake).
foreach(terrain IN ITEMS pack legacy)
  add_test(NAME run.maptest_${terrain}_verdict
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/runs/maptest_${terrain}/output.txt
      -P ${CMAKE_SOURCE_DIR}/tests/runs/maptest_verdict.cmake)
  set_tests_properties(run.maptest_${terrain}_verdict PROPERTIES FIXTURES_REQUIRED maptest_${terrain}_output LABELS vesk_run)
endforeach()
