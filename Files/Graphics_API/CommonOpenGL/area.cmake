# libpng for reading and writing PNG images.
find_package(PNG REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC PNG::PNG)
