# The device test program: a C++ client of the sys class's device and monitor members that
# also lists what the setup API itself shows.
add_executable(devclient ${CMAKE_CURRENT_LIST_DIR}/devices_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(devclient fnd_idl)
target_include_directories(devclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(devclient PRIVATE ole32 oleaut32 uuid setupapi advapi32 ${FND_STATIC_RUNTIME})
