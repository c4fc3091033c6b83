# The optimised game beside the checked one. A checked build compiles the game at -O0 with the
# sanitizers: a scene of thousands of units, or a run of a thousand frames, then takes several
# times its bound on a slow machine. The whole-game runs marked HEAVY (cmake/vesk_run.cmake) run
# this copy instead: they check a gate's logic and its pictures, not the sanitizers' findings,
# which every other run and the GoogleTest executables keep looking for in the same code.
#
# It is a Release build of the one target `vesk`, in the folder beside the checked build's with
# "-optimised" added (build/asan-optimised: the game finds the assets two folders up from itself),
# made by a full build of the checked one, last (it waits for every other target, so that its
# compile jobs do not pile onto the checked build's and run the machine out of memory). A partial
# build (`--target vesk`) leaves it behind: a heavy run then refuses it rather than play an older
# game. VESK_OPTIMISED_RUNS=OFF runs every whole-game run with the checked game.
option(VESK_OPTIMISED_RUNS "Run the heavy whole-game runs of a checked build with an optimised vesk (OFF: they play the checked game, with their bounds and WALL figures scaled by VESK_CHECKED_HEAVY_SCALE)" ON)

set(VESK_RUN_BINARY_HEAVY "")
set(VESK_RUN_STAMP_HEAVY "")
# Built only where the runs that play it are: a checked build with its tests.
if(VESK_SANITIZE AND VESK_OPTIMISED_RUNS AND VESK_TESTS)
  include(ExternalProject)
  set(optimised_dir ${CMAKE_BINARY_DIR}-optimised)
  # The same toolchain as the checked build: its compilers, its build tool, its search path.
  set(forwarded -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZE=OFF -DVESK_TESTS=OFF -DVESK_BENCH=OFF
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
  if(CMAKE_PREFIX_PATH)
    string(REPLACE ";" "|" prefix_path "${CMAKE_PREFIX_PATH}")
    list(APPEND forwarded "-DCMAKE_PREFIX_PATH=${prefix_path}")
  endif()
  # Written after each build of the copy: a checked `vesk` newer than it means the copy was not
  # built since (a partial build), and the heavy runs refuse to play it (cmake/vesk_run_script.cmake).
  set(VESK_RUN_STAMP_HEAVY ${optimised_dir}/vesk.built)
  ExternalProject_Add(vesk_optimised
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${optimised_dir}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    LIST_SEPARATOR |
    CMAKE_ARGS ${forwarded}
    # The job count comes from CMAKE_BUILD_PARALLEL_LEVEL, which scripts/build sets from its -j.
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${optimised_dir} --target vesk
      COMMAND ${CMAKE_COMMAND} -E touch ${VESK_RUN_STAMP_HEAVY}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${optimised_dir}/vesk ${VESK_RUN_STAMP_HEAVY}
    # The generated assets are shared by both games: made once, by this build, before it.
    DEPENDS vesk_assets)
  set(VESK_RUN_BINARY_HEAVY ${optimised_dir}/vesk)
endif()

# With the heavy runs on the checked game, their bounds and WALL figures (set for the optimised
# one) are multiplied by this: the checked game draws their frames three to five times slower.
set(VESK_CHECKED_HEAVY_SCALE 4 CACHE STRING "Factor on the heavy runs' bounds when they play the checked game")

# vesk_optimised_last(): called once every target exists; the optimised game waits for them all.
function(vesk_optimised_last)
  if(NOT TARGET vesk_optimised)
    return()
  endif()
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT target STREQUAL "vesk_optimised")
      add_dependencies(vesk_optimised ${target})
    endif()
  endforeach()
endfunction()
