# Whole-game runs of the load gates: PERFTEST's whole march and MARCHTEST in both modes, and a
# check that MAPTEST's verdict follows from its report's figures and limits.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

vesk_run_test(NAME perftest_march EXIT_AFTER 300 EXPECT_EXIT 0
  ENV VESK_PERFTEST=1
  EXPECT_LINES "PERFTEST: камера в 500 м от вражеской базы (высота 700 м), через шину" "PERFTEST: клик «+1000» #5 "
               " тессарин выделено, Move ЧЕРЕЗ базу (цель в 500 м за ней)" "PERF t= 32с wfps="
               "PERFTEST_RESULT tps_min=" " (5000 тессарин маршем через вражескую базу)"
  EXPECT_NO_LINES "PERFTEST_RESULT FAIL" " error vesk")
foreach(mode IN ITEMS open base)
  vesk_run_test(NAME marchtest_${mode} EXIT_AFTER 300 EXPECT_EXIT 0
    ENV VESK_MARCHTEST=${mode}
    EXPECT_LINES "MARCHTEST_RESULT OK: "
    EXPECT_NO_LINES "MARCHTEST_RESULT FAIL" " error vesk")
endforeach()
# MAPTEST's verdict against its own figures, over both fly-overs' output (gates.cmake).
foreach(terrain IN ITEMS pack legacy)
  add_test(NAME run.maptest_${terrain}_verdict
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/runs/maptest_${terrain}/output.txt
      -P ${CMAKE_SOURCE_DIR}/tests/runs/maptest_verdict.cmake)
  set_tests_properties(run.maptest_${terrain}_verdict PROPERTIES FIXTURES_REQUIRED maptest_${terrain}_output LABELS vesk_run)
endforeach()
