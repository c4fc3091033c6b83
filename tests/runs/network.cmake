# Whole-game runs of network play: two peers against the tests' match server.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# HOPNETTEST: host and joiner in one network match, each with the full colony; the six
# hopper commands are blocked on both peers.
add_test(NAME run.hopnettest
  COMMAND vesk_match_run --vesk $<TARGET_FILE:vesk> --run-dir ${CMAKE_BINARY_DIR}/runs/hopnettest
    --exit-after 300 --expect-exit 0 --env VESK_HOPNETTEST=1
    --expect-line "HOPNETTEST 1: BUS подтвердил 9 зданий, 40 тессарин, энергию +"
    --expect-line "HOPNETTEST 2: все шесть команд хоппера поданы через BUS"
    --expect-line "HOPNETTEST_RESULT OK: FULL_COLONY=1 TESSARINS=40 POWER_POSITIVE=1 UI_HIDDEN=1 COMMANDS_BLOCKED=6 CAMERA_QUERY=1 SCREENSHOT=works/screenshots/hopnettest/network_hopper_blocked.png BUS_ONLY=1"
    --expect-file works/screenshots/hopnettest/hopnet_result.txt
    --expect-png works/screenshots/hopnettest/network_hopper_blocked.png 1280 800)
set_tests_properties(run.hopnettest PROPERTIES TIMEOUT 360 LABELS vesk_run COST 5000 PROCESSORS 2)
