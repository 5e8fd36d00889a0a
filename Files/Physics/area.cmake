# The rigid-body library under the physics layer.
find_package(box2d REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC box2d::box2d)
