# The optimised game beside the checked one. A checked build compiles the game at -O0 with the
# sanitizers: a scene of thousands of units, or a run of a thousand frames, then takes several
# times its bound on a slow machine. The whole-game runs marked HEAVY (cmake/vesk_run.cmake) run
# this copy instead: they check a gate's logic and its pictures, not the sanitizers' findings,
# which every other run and the GoogleTest executables keep looking for in the same code.
#
# It is a Release build of the one target `vesk`, in the folder beside the checked build's with
# "-optimised" added (build/asan-optimised: the game finds the assets two folders up from itself),
# made by the checked build itself (so `cmake --build` never leaves a stale copy behind) and last
# (it waits for every other target, so that its compile jobs do not pile onto the checked
# build's and run the machine out of memory). VESK_OPTIMISED_RUNS=OFF runs every whole-game run
# with the checked game.
option(VESK_OPTIMISED_RUNS "Run the heavy whole-game runs of a checked build with an optimised vesk" ON)

set(VESK_RUN_BINARY_HEAVY "")
if(VESK_SANITIZE AND VESK_OPTIMISED_RUNS)
  include(ExternalProject)
  set(optimised_dir ${CMAKE_BINARY_DIR}-optimised)
  ExternalProject_Add(vesk_optimised
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${optimised_dir}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZE=OFF -DVESK_TESTS=OFF -DVESK_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${optimised_dir} --target vesk
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${optimised_dir}/vesk
    # The generated assets are shared by both games: made once, by this build, before it.
    DEPENDS vesk_assets)
  set(VESK_RUN_BINARY_HEAVY ${optimised_dir}/vesk)
endif()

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
