# Whole-game runs of the switches that only watch or photograph a running game: the periodic
# in-game screenshot and the soak modes that keep a game running after a verdict.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# F12_EVERY with a 10 s period in a fresh world ended after 15 s: exactly one picture, at 10 s
# (none at 5 s), in the data root's screenshots.
vesk_run_test(NAME f12_every_period EXIT_AFTER 15 EXPECT_EXIT 2
  ENV VESK_LOADSLOT=x VESK_F12_EVERY=10
  EXPECT_LINES "📷 СКРИНШОТ сохранён: "
  EXPECT_NO_LINES "скриншот не сохранён"
  EXPECT_DATA_PNG screenshots/tessarin_*.png 1280 800)
# SHADOWSTRESS with SHADOWSOAK: the verdict is printed and the game goes on with the ordered
# units until the watchdog ends it.
vesk_run_test(NAME gate_shadowsoak EXIT_AFTER 240 EXPECT_EXIT 2
  ENV VESK_LOADSLOT=x VESK_SHADOWSTRESS=1000 VESK_SHADOWSOAK=1
  EXPECT_LINES "SHADOWSTRESS полнота (худший кадр): " "SHADOWSTRESS_RESULT OK" "WATCHDOG_EXIT: VESK_EXIT_AFTER=240"
  EXPECT_NO_LINES "SHADOWSTRESS_RESULT FAIL")
