# libjpeg and giflib for the JPEG and GIF decoders.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC JPEG::JPEG GIF::GIF)
