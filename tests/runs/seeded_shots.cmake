# Whole-game picture runs of a world whose seed is not 42 (every other `--shot` plays seed 42):
# the rocks drawn are the seed's own field, the one the world's units and buildings meet.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# From 400 m the rocks around the start are in view (a large one of seed 7 in the lower left):
# seed 7's field there holds 2,972 rocks, the renderer's first field (seed 42) 2,933.
vesk_run_test(NAME shot_seed_7_rocks ARGS --shot x.png EXIT_AFTER 240 EXPECT_EXIT 0
  ENV VESK_SHOTW=160 VESK_SHOTH=100 VESK_ALT=400 VESK_SEED=7 VESK_ROCKDBG=1
  EXPECT_LINES "Saved screenshot to x.png" "WORLD_SEED=7 " "ROCKDBG камней 2972,"
  EXPECT_NO_LINES " error vesk" "ROCKDBG камней 2933,"
  EXPECT_PNG x.png 160 100)
