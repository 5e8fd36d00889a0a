# test_fuzz_lan replays the LAN packet target's corpus on Corvane itself.
include(${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_sources.cmake)
# The budget's measure of every input and the targets' shared support come
# with it (the other targets' sources are test_fuzz's).
target_sources(${TEST_TARGET} PRIVATE ${FUZZ_LAN_SOURCES} ${FUZZ_DIR}/targets/FuzzBudget.cpp
  ${FUZZ_DIR}/targets/FuzzSupport.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE FUZZ_CORPUS_DIR="${FUZZ_CORPUS_DIR}")
target_link_libraries(${TEST_TARGET} PRIVATE game)
