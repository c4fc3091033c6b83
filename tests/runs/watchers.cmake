# Whole-game runs of the switches that only watch or photograph a running game: the periodic
# in-game screenshot and SHADOWSTRESS's soak mode, which keeps the game running after its verdict.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# F12_EVERY with a 10 s period in a fresh world: its first picture lands in the data root's
# screenshots; the run stops there, 10 s before the next one would come.
vesk_run_test(NAME f12_every_period EXIT_AFTER 120
  ENV VESK_LOADSLOT=x VESK_F12_EVERY=10
  STOP_AFTER_LINES "📷 СКРИНШОТ сохранён: "
  EXPECT_NO_LINES "скриншот не сохранён"
  EXPECT_DATA_PNG screenshots/tessarin_*.png 1280 800)
# SHADOWSTRESS with SHADOWSOAK: the verdict is printed and the game goes on with the ordered
# units (without the soak the verdict ends the process). The run stops at the first frame
# statistics line after the verdict, which only a game still running prints. The verdict
# comes about 40 s after start under the sanitizers; the bound leaves room for a slower machine.
vesk_run_test(NAME gate_shadowsoak EXIT_AFTER 150
  ENV VESK_LOADSLOT=x VESK_SHADOWSTRESS=1000 VESK_SHADOWSOAK=1
  STOP_AFTER_LINES "^SHADOWSTRESS_RESULT OK" "FPS: "
  EXPECT_LINES "SHADOWSTRESS полнота (худший кадр): " "SHADOWSTRESS_RESULT OK"
  EXPECT_NO_LINES "SHADOWSTRESS_RESULT FAIL" "WATCHDOG_EXIT")
