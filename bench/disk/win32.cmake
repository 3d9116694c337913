# The disk class's client under Wine (tests and the benchmark).
add_executable(diskclient ${CMAKE_CURRENT_LIST_DIR}/disk_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(diskclient fnd_idl)
target_include_directories(diskclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(diskclient PRIVATE ole32 oleaut32 uuid user32 ${FND_STATIC_RUNTIME})
