# vesk_library(NAME DIRS dir... DEPS target...): a static library of every .cpp directly in src/<dir>
# (not its subfolders: a module's GPU renderer lives in src/<module>/render and joins the app library).
# A library whose folders hold no source yet is an INTERFACE library, so modules can be
# added by dropping files into their folder without editing this file.
function(vesk_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    vesk_use_pch(${name} vesk_pch)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vesk_tests(NAME DIRS dir... DEPS target... [SHARDS n] [LONG pattern...]): one GoogleTest
# executable of every .cpp directly in tests/<dir>. CTest runs it as n shards (each a process
# running every n-th case), so a case costs no process start of its own. LONG names the
# whole-game runs: each is an entry of its own, scheduled before the shards and the shorter
# runs of the game (cmake/vesk_run.cmake), and leaves the shards.
function(vesk_tests name)
  cmake_parse_arguments(ARG "" "SHARDS" "DIRS;DEPS;LONG" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  vesk_use_pch(${name} vesk_test_pch)
  if(VESK_SANITIZE)
    # A position-independent sanitizer binary spends most of a short run in the loader's relocations.
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # One software-rasteriser thread, as in the whole-game runs: the driver otherwise starts one a
  # core in every executable that renders, and the suite runs many at once.
  set(env "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=1")
  set(filter "*")
  if(ARG_LONG)
    foreach(pattern IN LISTS ARG_LONG)
      string(REGEX REPLACE "[.][*]$" "" entry "${pattern}")
      add_test(NAME ${name}.${entry} COMMAND ${name} --gtest_filter=${pattern})
      set_tests_properties(${name}.${entry} PROPERTIES ENVIRONMENT "${env}" COST 10000)
    endforeach()
    list(JOIN ARG_LONG ":" long)
    set(filter "-${long}")
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}.shard${i} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}.shard${i} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}" COST 100)
  endforeach()
endfunction()
