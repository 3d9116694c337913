# soundclient.exe: drives the sound class under Wine and asks winmm the same questions itself.
add_executable(soundclient ${CMAKE_CURRENT_LIST_DIR}/sound_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(soundclient fnd_idl)
target_include_directories(soundclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(soundclient PRIVATE ole32 oleaut32 uuid user32 winmm ${FND_STATIC_RUNTIME})
