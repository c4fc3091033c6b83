# Runs the asset generator only when the colour map is missing (cmake -P, from the build).
if(NOT EXISTS ${ASSETS}/vesk_color.jpg)
  execute_process(COMMAND ${GEN} ${ASSETS} RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "asset generator failed (${code})")
  endif()
endif()
