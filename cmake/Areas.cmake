# One static library per source directory ("area") of the runner.
#
# A directory under one of the roots that directly holds .cpp files becomes the
# library named after its path (Files/Code -> Files_Code).  Sources are globbed
# so that adding a file needs no edit here; an area can add link lines of its
# own in an optional area.cmake beside its sources (it sees AREA_TARGET).
# Files named main.cpp are left out: they belong to executables.

function(runner_collect_areas out_var)
  set(targets "")
  foreach(root IN LISTS ARGN)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${root}/*.cpp)
    set(dirs "")
    foreach(src IN LISTS sources)
      get_filename_component(dir ${src} DIRECTORY)
      list(APPEND dirs ${dir})
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    list(SORT dirs)
    foreach(dir IN LISTS dirs)
      file(GLOB area_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
      list(FILTER area_sources EXCLUDE REGEX "/main\\.cpp$")
      if(NOT area_sources)
        continue()
      endif()
      string(REPLACE "/" "_" name ${dir})
      add_library(${name} STATIC ${area_sources})
      target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(${name} PUBLIC Threads::Threads)
      set(AREA_TARGET ${name})
      if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/area.cmake)
        include(${CMAKE_SOURCE_DIR}/${dir}/area.cmake)
      endif()
      list(APPEND targets ${name})
    endforeach()
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()
