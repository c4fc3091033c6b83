# Whole-game shots compared with the reference pictures in tests/references: each fresh picture
# may have at most 0.1 % of its pixels off by more than two colour steps. The frame-rate lines of
# the readouts follow the wall clock and are left out. A run on another renderer or GL version
# than the one tests/references/renderer.txt names is reported skipped. scripts/make_references
# makes the pictures anew from these runs (docs/pictures.md).
# Included from the root CMakeLists.txt after cmake/vesk_run.cmake.

set(VESK_REFERENCES ${CMAKE_SOURCE_DIR}/tests/references)

# vesk_reference_shot(name width height [READOUTS_TOP y] [MASKS x,y,w,h...] [EXIT_AFTER s]
#                     [ENV var=value...]): one `--shot` of the scene the variables stage,
# compared with tests/references/<name>.png, leaving out the frame-rate lines (their top, by
# default the corner's) and the mask rectangles.
function(vesk_reference_shot name width height)
  cmake_parse_arguments(REF "" "READOUTS_TOP;EXIT_AFTER" "ENV;MASKS" ${ARGN})
  if(NOT REF_EXIT_AFTER)
    set(REF_EXIT_AFTER 240)
  endif()
  set(left_out "")
  if(REF_READOUTS_TOP)
    list(APPEND left_out top=${REF_READOUTS_TOP})
  endif()
  foreach(mask IN LISTS REF_MASKS)
    list(APPEND left_out mask=${mask})
  endforeach()
  vesk_run_test(NAME reference_${name} ARGS --shot x.png EXIT_AFTER ${REF_EXIT_AFTER} EXPECT_EXIT 0
    ENV VESK_SHOTW=${width} VESK_SHOTH=${height} VESK_PACK_PATH= ${REF_ENV}
    EXPECT_LINES "Saved screenshot to x.png"
    EXPECT_NO_LINES " error vesk"
    EXPECT_PNG x.png ${width} ${height}
    PROBE x.png match ${VESK_REFERENCES}/${name}.png ${left_out})
  set_tests_properties(run.reference_${name} PROPERTIES LABELS "vesk_run;vesk_reference")
endfunction()

# World scenes without interface at 320 × 200 (a bigger shot costs a sanitizer run a minute
# more); the interface needs room, so the HUD, the cockpit and the menus are 640 × 400.
# The start unit's status window in the middle of the two start pictures scrolls its text with
# the wall clock: it is left out.
set(start_unit_window 144,83,33,14)
# The fresh world as it starts.
vesk_reference_shot(start_view 320 200 MASKS ${start_unit_window})
# The whole globe from 20 000 km.
vesk_reference_shot(globe_from_orbit 320 200 EXIT_AFTER 480 ENV VESK_ALT=20000000)
# The start units from 60 m. (The unit-scale scene of VESK_SCALECMP is not used: its many
# units' idle sway follows the wall clock.)
vesk_reference_shot(units_at_60m 320 200 MASKS ${start_unit_window} ENV VESK_ALT=60)
# A landing pad placed at the focus, seen from 30 m east. The bar over it pulses and its mast
# lamps blink with the wall clock: both are left out.
vesk_reference_shot(building_pad 320 200 MASKS 124,62,72,18 94,80,134,14 ENV VESK_BSHOT=pad,side,90,30)
# The interface scenes look past the start units and their status window.
# The HUD with the factory panel over the world; the readouts sit above the bottom bar, at
# 0.01 · 400 + 4 · 38 + 0.024 · 400 pixels from the top.
vesk_reference_shot(hud_in_world 640 400 READOUTS_TOP 165.6 ENV VESK_UITEST=factory VESK_PAN=0,300)
# The hopper cockpit over the world.
vesk_reference_shot(cockpit 640 400 ENV VESK_UITEST=hopper VESK_PAN=0,300)
# The main menu and the settings screen's first page over the sky.
vesk_reference_shot(main_menu 640 400 ENV VESK_MENU=main)
vesk_reference_shot(settings 640 400 ENV VESK_MENU=settings)

# The check itself, on the stored pictures: a run's log naming another renderer than the
# references' gives the one skip line (no ";" in the expression: CMake would split it there); a picture compared with another scene's reference fails
# and leaves its difference picture beside it.
set(check_dir ${CMAKE_BINARY_DIR}/runs/reference_check)
file(WRITE ${check_dir}/other_renderer.txt
  "[info vesk::gpu] Adapter: AdapterInfo { name: \"Other GPU\", vendor: \"Other\", device_type: DiscreteGpu, driver_info: \"4.6 Other 1.0\", backend: Gl }\n")
add_test(NAME reference_check_skips_another_renderer
  COMMAND vesk_shot_probe ${VESK_REFERENCES}/start_view.png match ${VESK_REFERENCES}/start_view.png
    ${check_dir}/other_renderer.txt)
set_tests_properties(reference_check_skips_another_renderer PROPERTIES
  PASS_REGULAR_EXPRESSION "^SKIPPED: the reference was made with GL_RENDERER: [^\n]*. this run has GL_RENDERER: Other GPU, GL_VERSION: 4.6 Other 1.0\n$")
if(EXISTS ${VESK_REFERENCES}/renderer.txt)
  file(STRINGS ${VESK_REFERENCES}/renderer.txt made_with)
  list(GET made_with 0 gl_renderer)
  list(GET made_with 1 gl_version)
  string(REPLACE "GL_RENDERER: " "" gl_renderer "${gl_renderer}")
  string(REPLACE "GL_VERSION: " "" gl_version "${gl_version}")
  file(WRITE ${check_dir}/same_renderer.txt
    "[info vesk::gpu] Adapter: AdapterInfo { name: \"${gl_renderer}\", vendor: \"\", device_type: Cpu, driver_info: \"${gl_version}\", backend: Gl }\n")
  configure_file(${VESK_REFERENCES}/start_view.png ${check_dir}/start_view.png COPYONLY)
  add_test(NAME reference_check_fails_another_scene
    COMMAND vesk_shot_probe ${check_dir}/start_view.png match ${VESK_REFERENCES}/units_at_60m.png
      ${check_dir}/same_renderer.txt)
  set_tests_properties(reference_check_fails_another_scene PROPERTIES
    PASS_REGULAR_EXPRESSION "difference picture: [^\n]*/start_view_diff.png\nFAILED: more than 0.1 % of the pixels differ")
endif()
