# A compiled game: its description in plain-text data files, the code table
# and name records generated from it, and its C++ files.
#
#   corvane_add_game(<target>
#       DESCRIPTION <the main description file>
#       DATA_DIR <folder of the description's files: every *.txt below it>
#       SOURCE_DIRS <folders whose *.cpp files are the game's code> ...
#       [ASSETS_DIR <folder that receives game.ios>]
#       [PLACEHOLDERS <the placeholder resources' table>])
#
# mkgame reads the description once and writes game.ios and, into the
# target's generated folder, Game_CodeEntries.h (code entry i is compiled
# function i), Game_Scripts.h (the scripts alone), Game_LinkNames.h (the
# name records) and Game_Indices.h (the resources' indices by name:
# GameObj::obj_char, GameSpr::..., GameSnd::..., GameRoom::...).  A generated file whose content does not change is not
# rewritten, so adding an event recompiles the code table only.  The target is
# a static library of game/support and the game's files; the generated
# folder is on its include path.
#
# With PLACEHOLDERS, mkassets first makes the placeholder resources from that
# table into the generated folder (placeholders.txt, the texture pages, the
# sound files), which the description includes by name: mkgame and the test
# harness look there for included files (-I, GAME_INCLUDE_DIR).  The audio
# group files ("audiogroup<i>.dat") go beside game.ios.

function(corvane_add_game target)
  cmake_parse_arguments(G "" "DESCRIPTION;DATA_DIR;ASSETS_DIR;PLACEHOLDERS" "SOURCE_DIRS" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  if(NOT G_ASSETS_DIR)
    set(G_ASSETS_DIR ${gen}/assets)
  endif()
  file(GLOB_RECURSE data CONFIGURE_DEPENDS ${G_DATA_DIR}/*.txt)
  set(headers ${gen}/Game_CodeEntries.h ${gen}/Game_Scripts.h ${gen}/Game_LinkNames.h ${gen}/Game_Indices.h)
  set(placeholders "")
  if(G_PLACEHOLDERS)
    # The stamp is touched on every run; the files themselves are rewritten
    # only when their bytes change.
    set(placeholders ${gen}/placeholders.stamp)
    file(GLOB shader_sources CONFIGURE_DEPENDS ${G_DATA_DIR}/shaders/*)
    add_custom_command(
      OUTPUT ${placeholders}
      BYPRODUCTS ${gen}/placeholders.txt
      COMMAND mkassets ${G_PLACEHOLDERS} -o ${gen} --stamp ${placeholders} $<$<BOOL:${CORVANE_NUMBERED_ASSETS}>:--numbered>
      DEPENDS mkassets ${G_PLACEHOLDERS} ${shader_sources}
      COMMENT "Placeholder resources of ${target}")
  endif()
  add_custom_command(
    OUTPUT ${headers} ${G_ASSETS_DIR}/game.ios
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen} ${G_ASSETS_DIR}
    COMMAND mkgame ${G_DESCRIPTION} -I ${gen} -o ${G_ASSETS_DIR}/game.ios
            --header ${gen}/Game_CodeEntries.h --scripts ${gen}/Game_Scripts.h
            --records ${gen}/Game_LinkNames.h --indices ${gen}/Game_Indices.h --audio-groups ${G_ASSETS_DIR}
    DEPENDS mkgame ${data} ${placeholders}
    COMMENT "Game data, code table and name records of ${target}")
  add_custom_target(${target}_data DEPENDS ${headers} ${G_ASSETS_DIR}/game.ios)

  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/support/*.cpp)
  set(sources "")
  foreach(dir IN LISTS G_SOURCE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${target} STATIC ${support} ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${gen})
  target_link_libraries(${target} PUBLIC runner)
  add_dependencies(${target} ${target}_data)
  # Tests run the game on its description (tests/support/GameHarness.h).
  target_compile_definitions(${target} INTERFACE GAME_DESCRIPTION_PATH="${G_DESCRIPTION}" GAME_INCLUDE_DIR="${gen}"
    GAME_ASSETS_DIR="${G_ASSETS_DIR}")
  set_target_properties(${target} PROPERTIES GAME_DESCRIPTION ${G_DESCRIPTION} GAME_ASSETS_DIR ${G_ASSETS_DIR})
endfunction()
