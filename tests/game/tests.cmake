# The real game's tests run Corvane's code table on its description.
target_link_libraries(${TEST_TARGET} PRIVATE game)
# The resource tests make the placeholder files again to compare them.
target_link_libraries(${TEST_TARGET} PRIVATE placeholder_assets)
# The build may draw the numbered debugging look (CORVANE_NUMBERED_ASSETS).
target_compile_definitions(${TEST_TARGET} PRIVATE CORVANE_NUMBERED_ASSETS=$<BOOL:${CORVANE_NUMBERED_ASSETS}>)
