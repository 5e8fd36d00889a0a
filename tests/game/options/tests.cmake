# The options screen's tests run Corvane's code table on its description.
target_link_libraries(${TEST_TARGET} PRIVATE game)
