# The OpenGL library (Mesa through the vendor-neutral dispatch library).
find_package(OpenGL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC OpenGL::GL)
