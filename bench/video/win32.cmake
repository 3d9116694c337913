# The video class's client under Wine (tests and the benchmark).
add_executable(videoclient ${CMAKE_CURRENT_LIST_DIR}/video_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(videoclient fnd_idl)
target_include_directories(videoclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(videoclient PRIVATE ole32 oleaut32 uuid user32 gdi32 ${FND_STATIC_RUNTIME})
