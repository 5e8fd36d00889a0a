# Ogg Vorbis fixtures come from the mkogg program, run by the tests.
if(TARGET mkogg)
  target_compile_definitions(${TEST_TARGET} PRIVATE MKOGG_PATH="$<TARGET_FILE:mkogg>")
  add_dependencies(${TEST_TARGET} mkogg)
endif()
