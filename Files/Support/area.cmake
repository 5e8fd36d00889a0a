# zlib for the compressed blocks of CStream.
target_link_libraries(${AREA_TARGET} PUBLIC ZLIB::ZLIB)
