# The engine's comparison benchmark links Debian's Lua 5.4; nothing else does.
if(TEST_TARGET STREQUAL "bench_vm_lua")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
  target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::LUA54)
endif()
