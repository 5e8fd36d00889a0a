# FreeType rasterises the TrueType fonts that games add while they run.
find_package(Freetype REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC Freetype::Freetype)
