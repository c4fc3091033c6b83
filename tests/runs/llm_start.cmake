# Whole-game runs of LLMTEST: the menus start a game against a language model (the tests'
# scripted chat provider), once per game mode; the driver never ends the process, so each run
# stops at its result line. Mode 2's start is checked by the LLMHOPTEST run (model_sides.cmake),
# which starts its game the same way.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

set(llm_start_key ${CMAKE_BINARY_DIR}/runs/llm_start.key)
file(WRITE ${llm_start_key} "sk-or-v1-not-a-key-the-provider-is-scripted\n")
# Mode, then the models of side 0 and side 1 the result line names.
foreach(row IN ITEMS "3::vendor/commander" "4:vendor/commander:vendor/commander")
  string(REPLACE ":" ";" row "${row}")
  list(GET row 0 mode)
  list(GET row 1 llm)
  list(GET row 2 llm2)
  vesk_run_test(NAME llmtest_mode_${mode} EXIT_AFTER 180
    ENV VESK_LLMTEST=${mode} VESK_LLMMODEL=commander
    WORK_FILES ${llm_start_key} works/secrets/openrouter.key
    SERVICE VESK_LLM_BASE_URL $<TARGET_FILE:vesk_fake_llm_pilot> --model vendor/commander
    STOP_AFTER_LINES "^LLMTEST_RESULT "
    EXPECT_LINES "LLMTEST_RESULT OK: режим ${mode} стартовал (llm=${llm}, llm2=${llm2})"
    EXPECT_NO_LINES "LLMTEST_RESULT FAIL" " error vesk")
endforeach()
