# The end-to-end tests start the built Corvane on its built assets/game.ios
# with input files that mkplayback writes from the scripts beside them; what
# the runs leave (logs, save areas, the game's own screenshots) stays in the
# build tree under e2e-output/.
# Each copy's X display is checked from where the copy is about to run
# (display_check.cpp) before the copy starts.
find_package(X11 REQUIRED)
add_executable(e2e_display_check ${CMAKE_CURRENT_LIST_DIR}/display_check.cpp)
target_link_libraries(e2e_display_check PRIVATE X11::X11)
add_dependencies(${TEST_TARGET} Corvane mkplayback e2e_display_check)
# The tests read the scripts' frames themselves (where a key is pressed).
target_link_libraries(${TEST_TARGET} PRIVATE input_script)
target_compile_definitions(${TEST_TARGET} PRIVATE
  LOOPBACK_NETNS_PATH="${CMAKE_SOURCE_DIR}/tools/loopback-netns"
  CORVANE_PATH="$<TARGET_FILE:Corvane>"
  MKPLAYBACK_PATH="$<TARGET_FILE:mkplayback>"
  DISPLAY_CHECK_PATH="$<TARGET_FILE:e2e_display_check>"
  E2E_SCRIPTS_DIR="${CMAKE_CURRENT_LIST_DIR}/scripts"
  E2E_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  E2E_OUTPUT_DIR="${CMAKE_BINARY_DIR}/e2e-output")
# A match is sixteen rounds (the winning score, one point an elimination),
# some 8,000-9,300 frames, each drawn by a software rasteriser here: on their
# small X screens the whole match takes about 33 s on an idle machine and
# the LAN match, two copies at four times the game's 60 steps a second,
# about 46 s; a busy machine takes longer.
set(TEST_TIMEOUT 900)
# Each draws every frame of a match with Mesa's software rasteriser, which
# takes several cores: run beside the rest of the suite they are starved of
# frames (the LAN test's joined copy falls seconds behind its host), so
# ctest runs them one at a time with nothing else.
set(TEST_PROPERTIES RUN_SERIAL TRUE)
