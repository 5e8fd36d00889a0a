# test_fuzz replays every target's seed corpus (tests/fuzz/corpus/<name>/)
# and holds the bounds of the readers that once ran away.
include(${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_sources.cmake)
target_sources(${TEST_TARGET} PRIVATE ${FUZZ_TARGET_SOURCES})
# The budget table test reads README.md's copy of the table.
target_compile_definitions(${TEST_TARGET} PRIVATE FUZZ_CORPUS_DIR="${FUZZ_CORPUS_DIR}"
  README_PATH="${CMAKE_SOURCE_DIR}/README.md")
# The seed writer (FuzzSeeds_test.cpp) makes Ogg seeds with mkogg and zip
# seeds with libzip.
if(TARGET mkogg)
  target_compile_definitions(${TEST_TARGET} PRIVATE MKOGG_PATH="$<TARGET_FILE:mkogg>")
  add_dependencies(${TEST_TARGET} mkogg)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::FUZZ_LIBZIP)
