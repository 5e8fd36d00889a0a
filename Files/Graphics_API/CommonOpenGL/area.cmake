# The OpenGL library (Mesa through the vendor-neutral dispatch library) and
# libpng for reading and writing PNG images.
find_package(OpenGL REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC OpenGL::GL PNG::PNG)
