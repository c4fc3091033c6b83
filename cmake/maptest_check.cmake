# Checks MAPTEST's report in the output of a whole-game run (cmake -P): its ten lines well
# formed, no page decoded on the render thread, the seam within its limit, and a FAIL verdict
# that names frame times only (software GL never reaches the frame-rate limits; the run
# checks the verdict's exit code).
#   -DOUTPUT=<the run's output.txt> -DTERRAIN=pack|legacy
file(READ ${OUTPUT} text)
set(failures "")
set(number "[0-9]+(\\.[0-9]+)?")
if(TERRAIN STREQUAL "pack")
  set(seam "[0-9]+\\.[0-9]")
else()
  set(seam "n/a \\(legacy-рельеф\\)")
endif()
foreach(line IN ITEMS "MAPTEST_RESULT" "fps_avg=${number}" "fps_min=${number}" "frame_cpu_ms=[0-9]+\\.[0-9][0-9]"
                      "frame_gpu_ms=n/a" "decode_on_render_thread_count=0" "network_requests_during_match=0"
                      "max_frame_stall_ms=[0-9]+\\.[0-9]" "p99_frame_ms=[0-9]+\\.[0-9][0-9]"
                      "terrain_seam_error_max_m=${seam}")
  if(NOT text MATCHES "\n${line}\n")
    string(APPEND failures "no line matching ^${line}$\n")
  endif()
endforeach()
string(REGEX MATCH "\nMAPTEST gates: [^\n]*" verdict "${text}")
string(STRIP "${verdict}" verdict)
set(frame_failure "(fps_avg ${number} < 200|p99_frame_ms [0-9]+\\.[0-9][0-9] > 12|max_frame_stall_ms [0-9]+\\.[0-9] > 100)")
if(NOT "${verdict}; " MATCHES "^MAPTEST gates: FAIL — (${frame_failure}; )+$")
  string(APPEND failures "the verdict is not a failure of frame times alone: ${verdict}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}--- output (${OUTPUT}) ---\n${text}")
endif()
message(STATUS "MAPTEST report well formed: ${verdict}")
