# The Unicode 8.0 table (case mappings and general categories) is generated at
# build time from Debian's unicode-data by tools/unicode.
set(unicode_data_dir /usr/share/unicode)
set(unicode_table_source ${CMAKE_BINARY_DIR}/generated/JS_UnicodeTable.cpp)
add_custom_command(
  OUTPUT ${unicode_table_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND unicode_table ${unicode_data_dir}/UnicodeData.txt ${unicode_data_dir}/DerivedAge.txt ${unicode_table_source}
  DEPENDS unicode_table ${unicode_data_dir}/UnicodeData.txt ${unicode_data_dir}/DerivedAge.txt
  COMMENT "Unicode 8.0 table")
target_sources(${AREA_TARGET} PRIVATE ${unicode_table_source})

# json-c parses and prints the text of JSON.parse and JSON.stringify.
find_package(json-c CONFIG REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC json-c::json-c)
