# Whole-game runs of the built `vesk` as CTest tests: headless (SDL offscreen, dummy audio,
# a window), a fresh data folder and working folder per run, a watchdog bound, then the exit
# code, expected output lines and written images are checked. Each run reports its wall time
# and vesk's median frame time ("vesk run <name>: wall <s> s, median frame <ms> ms").
#
# vesk_run_test(NAME name
#               [ARGS arg...]             command-line arguments (relative paths land in the run's folder)
#               [ENV VAR=value...]        extra environment (an empty value unsets: CMake cannot set one)
#               [EXIT_AFTER seconds]      VESK_EXIT_AFTER bound (default 60)
#               [WALL seconds]            the run's wall time in a loaded suite, where it is one of
#                                         the longest entries: those start first
#               [HEAVY]                   thousands of units, or hundreds of frames each far slower
#                                         than the gate's clock allows: a checked build runs it with
#                                         its optimised copy of the game (cmake/optimised_vesk.cmake),
#                                         and refuses a copy missing or older than the checked game;
#                                         with VESK_OPTIMISED_RUNS=OFF it plays the checked game with
#                                         EXIT_AFTER and WALL times VESK_CHECKED_HEAVY_SCALE
#               EXPECT_EXIT code          (optional with STOP_AFTER_LINES)
#               [STOP_AFTER_LINES regex...] end the run once each regex has matched a line of its
#                                         output (no "|" in them), in their order (each in a line
#                                         after the previous one's): the process is killed, its exit
#                                         code is not checked, and the other expectations apply to
#                                         what was printed so far; a run that ends before fails
#               [EXPECT_LINES text...]    each must appear in stdout or stderr
#               [EXPECT_NO_LINES text...] none may appear in stdout or stderr (with a non-zero
#                                         EXPECT_EXIT also no sanitizer report: "runtime error:",
#                                         "Sanitizer")
#               [EXPECT_PNG file width height...] one triple per image
#               [EXPECT_DATA_PNG glob width height] exactly one image in the data folder matches,
#                                                   with its "<image>.json" beside it
#               [PROBE file check [other [extra...]]]  vesk_shot_probe <file> <check> [<other>] must
#                                         pass (a relative other is in the working folder); for the
#                                         check "match" other is the reference, the run's output
#                                         and the extras follow, and a run on another renderer
#                                         than the reference's is reported skipped
#               [DATA_FILES src dest...]  copies each file src into the run's fresh data folder as
#                                         dest (relative), before the run (e.g. a save slot)
#               [WORK_FILES src dest...]  the same into the run's working folder (e.g. a key file)
#               [SERVICE VAR command arg...] a helper process started before the run (in the working
#                                         folder) and ended after it; the first line it prints is
#                                         the value of VAR for the run (e.g. a fake provider's address)
#               [SECOND_ARGS arg...]      a second run in the same folders after the first, with
#                                         these arguments and the same environment and exit code
#               [EXPECT_FILES file...])   each must exist in the working folder
function(vesk_run_test)
  cmake_parse_arguments(RUN "HEAVY" "NAME;EXIT_AFTER;WALL;EXPECT_EXIT" "ARGS;ENV;STOP_AFTER_LINES;EXPECT_LINES;EXPECT_NO_LINES;EXPECT_PNG;EXPECT_DATA_PNG;PROBE;DATA_FILES;WORK_FILES;SERVICE;SECOND_ARGS;EXPECT_FILES" ${ARGN})
  if(NOT RUN_EXIT_AFTER)
    set(RUN_EXIT_AFTER 60)
  endif()
  # A sanitizer's report ends the process with 1 (also at teardown, leaks aside): a run that
  # expects a failing exit must not pass on one.
  if(RUN_EXPECT_EXIT AND NOT RUN_EXPECT_EXIT EQUAL 0)
    list(APPEND RUN_EXPECT_NO_LINES "runtime error:" "Sanitizer")
  endif()
  set(run_dir ${CMAKE_BINARY_DIR}/runs/${RUN_NAME})
  set(game $<TARGET_FILE:vesk>)
  set(stale_check "")
  if(RUN_HEAVY AND VESK_RUN_BINARY_HEAVY)
    set(game ${VESK_RUN_BINARY_HEAVY})
    set(stale_check -DCHECKED_GAME=$<TARGET_FILE:vesk> -DGAME_STAMP=${VESK_RUN_STAMP_HEAVY})
  elseif(RUN_HEAVY AND VESK_SANITIZE)
    # The checked game plays it: its bounds were set for the optimised one.
    math(EXPR RUN_EXIT_AFTER "${RUN_EXIT_AFTER} * ${VESK_CHECKED_HEAVY_SCALE}")
    if(RUN_WALL)
      math(EXPR RUN_WALL "${RUN_WALL} * ${VESK_CHECKED_HEAVY_SCALE}")
    endif()
  endif()
  # Lists travel to the script joined with a separator CMake keeps in one argument.
  string(REPLACE ";" "|" args "${RUN_ARGS}")
  string(REPLACE ";" "|" envs "${RUN_ENV}")
  string(REPLACE ";" "|" stops "${RUN_STOP_AFTER_LINES}")
  string(REPLACE ";" "|" lines "${RUN_EXPECT_LINES}")
  string(REPLACE ";" "|" no_lines "${RUN_EXPECT_NO_LINES}")
  string(REPLACE ";" "|" png "${RUN_EXPECT_PNG}")
  string(REPLACE ";" "|" data_png "${RUN_EXPECT_DATA_PNG}")
  string(REPLACE ";" "|" probe "${RUN_PROBE}")
  string(REPLACE ";" "|" data_files "${RUN_DATA_FILES}")
  string(REPLACE ";" "|" work_files "${RUN_WORK_FILES}")
  string(REPLACE ";" "|" service "${RUN_SERVICE}")
  string(REPLACE ";" "|" second_args "${RUN_SECOND_ARGS}")
  string(REPLACE ";" "|" files "${RUN_EXPECT_FILES}")
  add_test(NAME run.${RUN_NAME}
    COMMAND ${CMAKE_COMMAND}
      -DVESK=${game} ${stale_check} -DNAME=${RUN_NAME} -DRUN_DIR=${run_dir} -DEXIT_AFTER=${RUN_EXIT_AFTER}
      -DEXPECT_EXIT=${RUN_EXPECT_EXIT} "-DARGS=${args}" "-DENVS=${envs}" "-DSTOPS=${stops}" "-DLINES=${lines}"
      "-DNO_LINES=${no_lines}" "-DPNG=${png}" "-DDATA_PNG=${data_png}" "-DPROBE=${probe}" -DPROBE_TOOL=$<TARGET_FILE:vesk_shot_probe>
      -DWATCH_TOOL=$<TARGET_FILE:vesk_run_watch>
      "-DDATA_FILES=${data_files}" "-DWORK_FILES=${work_files}" "-DSERVICE=${service}" "-DSECOND_ARGS=${second_args}" "-DFILES=${files}"
      -P ${CMAKE_SOURCE_DIR}/cmake/vesk_run_script.cmake)
  math(EXPR timeout "${RUN_EXIT_AFTER} + 60")
  # The longest runs start first, so that none is left running alone at the suite's end. The
  # cost is in the long GoogleTest entries' scale (10000 for 150 s, cmake/modules.cmake): a run
  # with a WALL time costs it, one without is ordered by its bound, the longest bound (540 s)
  # level with those entries. A run renders with one rasteriser thread while the game thread
  # mostly waits for it: measured, a run keeps 1.1 to 1.2 cores busy (the checked game and the
  # optimised one alike), so each counts one processor. Declaring two left a 2-core machine
  # running one game at a time, most of the suite's runs waiting on the world, not on a core.
  if(RUN_WALL)
    math(EXPR cost "${RUN_WALL} * 10000 / 150")
  else()
    math(EXPR cost "${RUN_EXIT_AFTER} * 10000 / 540")
  endif()
  set_tests_properties(run.${RUN_NAME} PROPERTIES TIMEOUT ${timeout} LABELS vesk_run COST ${cost} PROCESSORS 1)
  list(LENGTH RUN_PROBE probe_len)
  if(probe_len GREATER 1)
    list(GET RUN_PROBE 1 check)
    if(check STREQUAL "match")
      set_tests_properties(run.${RUN_NAME} PROPERTIES SKIP_REGULAR_EXPRESSION "picture check SKIPPED: ")
    endif()
  endif()
endfunction()
