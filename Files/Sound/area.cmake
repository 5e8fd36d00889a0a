# The integer Ogg Vorbis decoder (never the encoder: see tools/mkogg).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VORBISIDEC)
  pkg_check_modules(VORBISIDEC REQUIRED IMPORTED_TARGET vorbisidec)
endif()
target_link_libraries(${AREA_TARGET} PUBLIC PkgConfig::VORBISIDEC)
