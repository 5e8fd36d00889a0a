# test_fuzz_lan replays the LAN packet target's corpus on Corvane itself.
include(${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_sources.cmake)
target_sources(${TEST_TARGET} PRIVATE ${FUZZ_LAN_SOURCES})
target_compile_definitions(${TEST_TARGET} PRIVATE FUZZ_CORPUS_DIR="${FUZZ_CORPUS_DIR}")
target_link_libraries(${TEST_TARGET} PRIVATE game)
