# SDL2 for the platform hook that finds the current GL context, and OpenGL.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2 OpenGL::GL)
