# The engine's comparison benchmark links Debian's Lua 5.4; nothing else does.
# It takes the static library, liblua5.4.a, which is what Debian's `lua5.4`
# interpreter is built from: the shared liblua5.4.so is position-independent
# code and runs the same counting loop about 1.5 times slower, so against it
# the engine would look faster than it is against Lua as users run it.
if(TEST_TARGET STREQUAL "bench_vm_lua")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA54 REQUIRED lua5.4)
  find_library(LUA54_STATIC NAMES liblua5.4.a HINTS ${LUA54_LIBRARY_DIRS} REQUIRED)
  target_include_directories(${TEST_TARGET} PRIVATE ${LUA54_INCLUDE_DIRS})
  target_link_libraries(${TEST_TARGET} PRIVATE ${LUA54_STATIC} m ${CMAKE_DL_LIBS})
endif()
