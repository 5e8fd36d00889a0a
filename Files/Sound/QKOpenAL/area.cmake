# SDL2 under the audio output and input units.
find_package(SDL2 REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2)
