# Precompiled headers: the standard library, fmt and glm are most of what a source file of this
# project parses. Two headers are compiled once each, by a target of their own, and every library
# and test executable reuses one of them: the libraries' (vesk_pch) and the tests' (vesk_test_pch,
# the same plus GoogleTest). A reused header is only valid for the same compile flags and
# definitions, so the owners take the same dependencies as their users (the fmt/spdlog
# definitions, GoogleTest's); include folders differ (stb, SDL2) but none of them holds a header
# of the lists.
# Left out on measurement: nlohmann-json and spdlog (in under a third of the files; a larger
# header slows every file that does not use them by more than it saves in those that do) and
# gmock (four test files). <filesystem> is left out too: it declares std::quoted, which the GPU
# layer's calls of its own quoted() on a string would then pick by argument lookup.
# VESK_PCH=OFF builds without them, to measure what a file itself includes or to check that it
# includes what it uses (with them every file sees the lists' headers).
option(VESK_PCH "Precompile the heavy standard and third-party headers" ON)

set(VESK_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstring> <expected>
  <functional> <limits> <map> <memory> <mutex> <numbers> <optional> <span> <string> <string_view>
  <thread> <utility> <variant> <vector>
  <fmt/format.h> <glm/geometric.hpp> <glm/vec2.hpp> <glm/vec3.hpp> <glm/vec4.hpp> <glm/mat4x4.hpp>)
set(VESK_TEST_PCH_HEADERS ${VESK_PCH_HEADERS} <gtest/gtest.h>)

if(VESK_PCH)
  set(pch_source ${CMAKE_BINARY_DIR}/vesk_pch.cpp)
  if(NOT EXISTS ${pch_source})
    file(WRITE ${pch_source} "// The owner of the shared precompiled headers compiles nothing else.\n")
  endif()
  add_library(vesk_pch OBJECT ${pch_source})
  target_link_libraries(vesk_pch PRIVATE fmt::fmt spdlog::spdlog glm::glm nlohmann_json::nlohmann_json)
  target_precompile_headers(vesk_pch PRIVATE ${VESK_PCH_HEADERS})
  if(VESK_TESTS)
    add_library(vesk_test_pch OBJECT ${pch_source})
    target_link_libraries(vesk_test_pch PRIVATE fmt::fmt spdlog::spdlog glm::glm nlohmann_json::nlohmann_json
      GTest::gtest GTest::gmock)
    target_precompile_headers(vesk_test_pch PRIVATE ${VESK_TEST_PCH_HEADERS})
  endif()
endif()

# vesk_use_pch(target kind): `target` compiles with the shared precompiled header of `kind`
# (vesk_pch or vesk_test_pch) when they are on.
function(vesk_use_pch target kind)
  if(VESK_PCH)
    target_precompile_headers(${target} REUSE_FROM ${kind})
  endif()
endfunction()
