# The fuzz targets' sources, shared by the libFuzzer programs (CMakeLists.txt
# here, RUNNER_FUZZ) and the corpus replays of `make test` (tests.cmake).
set(FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
file(GLOB FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${FUZZ_DIR}/targets/*.cpp)
set(FUZZ_LAN_SOURCES ${FUZZ_DIR}/lan/Fuzz_LanPackets.cpp)
set(FUZZ_CORPUS_DIR ${FUZZ_DIR}/corpus)
