# The fixture game of the support layer's tests and benchmark.
if(NOT TARGET game_fixture)
  include(${CMAKE_SOURCE_DIR}/cmake/Game.cmake)
  corvane_add_game(game_fixture
    DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixture/game.txt
    DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/fixture
    SOURCE_DIRS ${CMAKE_CURRENT_LIST_DIR}/fixture)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE game_fixture)
