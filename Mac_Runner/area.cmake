# SDL2 under the window, its GL context, input and events; OpenGL for the
# game view's frame bracket and the splash; libcurl under the application's
# HTTP client.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(CURL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2 OpenGL::GL CURL::libcurl)
