# The placeholder resource generator's tests use its library.
target_link_libraries(${TEST_TARGET} PRIVATE placeholder_assets)
