# Whole-game runs against a language model: the tests' scripted chat provider.
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

# LLMHOPTEST: LLMTEST starts a game against the model through the menus, and the model (the
# scripted provider) boards three tessarin and, once the boarding picture is taken, launches.
file(WRITE ${CMAKE_BINARY_DIR}/runs/fake_provider.key "sk-or-v1-not-a-key-the-provider-is-scripted\n")
vesk_run_test(NAME llmhoptest EXIT_AFTER 540 EXPECT_EXIT 0
  ENV VESK_SEED=${VESK_GATE_SEED} VESK_LLMTEST=2 VESK_LLMHOPTEST=1 VESK_LLMMODEL=commander
  WORK_FILES ${CMAKE_BINARY_DIR}/runs/fake_provider.key works/secrets/openrouter.key
  SERVICE VESK_LLM_BASE_URL $<TARGET_FILE:vesk_fake_llm_pilot> --model vendor/commander
    --launch-after works/screenshots/llmhoptest/01_model_boarded.png
  EXPECT_LINES "РЕЖИМ LLM: модель vendor/commander играет стороной 0"
               "LLMTEST_RESULT OK: режим 2 стартовал (llm=vendor/commander, llm2=)"
               "LLMHOPTEST MODEL_TOOL: hopper_board принят из ответа модели"
               "LLMHOPTEST MODEL_TOOL: hopper_launch принят из ответа модели"
               "LLMHOPTEST_RESULT OK: FULL_COLONY=1 MODEL_TOOLS=2 BOARD=1 LAUNCH=1 PASSENGERS=3 FUEL="
               " CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1"
  EXPECT_NO_LINES "LLMHOPTEST_RESULT FAIL" "WATCHDOG_EXIT"
  EXPECT_PNG works/screenshots/llmhoptest/01_model_boarded.png 1280 800
             works/screenshots/llmhoptest/02_model_in_flight.png 1280 800
  EXPECT_FILES works/screenshots/llmhoptest/llmhop_result.txt)
