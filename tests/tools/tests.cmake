# The placeholder resource generator's tests use its library.
target_link_libraries(${TEST_TARGET} PRIVATE placeholder_assets)
# The include check's tests run the tiercheck program on trees of their own.
add_dependencies(${TEST_TARGET} tiercheck)
target_compile_definitions(${TEST_TARGET} PRIVATE TIERCHECK_PATH="$<TARGET_FILE:tiercheck>")
# The input script tests use its library and run the mkplayback program.
target_link_libraries(${TEST_TARGET} PRIVATE input_script)
add_dependencies(${TEST_TARGET} mkplayback)
target_compile_definitions(${TEST_TARGET} PRIVATE MKPLAYBACK_PATH="$<TARGET_FILE:mkplayback>")
