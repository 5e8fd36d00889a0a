# zlib for the compressed blocks of CStream.
target_link_libraries(${AREA_TARGET} PUBLIC ZLIB::ZLIB)
# json-c for the JSON conversions.
find_package(json-c CONFIG REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC json-c::json-c)
