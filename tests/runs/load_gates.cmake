# Checks of the load gates' whole-game runs: MAPTEST's verdict follows from its report's figures
# and limits. PERFTEST's whole march and MARCHTEST have no run yet: under the sanitizers their
# thousands of units take over a second a frame, and their minutes of gate time (counted in
# frames of at most 0.1 s) would take over ten minutes of CI.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# MAPTEST's verdict against its own figures, over both fly-overs' output (gates.cmake).
foreach(terrain IN ITEMS pack legacy)
  add_test(NAME run.maptest_${terrain}_verdict
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/runs/maptest_${terrain}/output.txt
      -P ${CMAKE_SOURCE_DIR}/tests/runs/maptest_verdict.cmake)
  set_tests_properties(run.maptest_${terrain}_verdict PROPERTIES FIXTURES_REQUIRED maptest_${terrain}_output LABELS vesk_run)
endforeach()
