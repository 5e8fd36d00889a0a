# SDL2 under the window, its GL context, input and events; OpenGL for the
# game view's frame bracket and the splash; libcurl under the application's
# HTTP client.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(CURL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2 OpenGL::GL CURL::libcurl)
# libmpg123 under the legacy sound layer's music player.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::MPG123)
  pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
endif()
target_link_libraries(${AREA_TARGET} PUBLIC PkgConfig::MPG123)
# Xlib for the X11 side of the game window (its real size, X errors).
find_package(X11 REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC X11::X11)
