# libcurl under the application's HTTP client.
find_package(CURL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC CURL::libcurl)
