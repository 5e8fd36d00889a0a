# libzip for the archive extraction of Command_ExtractZip.  Found through
# pkg-config: Debian's CMake package of libzip names its command-line tools,
# which the development package does not install.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(${AREA_TARGET} PUBLIC PkgConfig::LIBZIP)
