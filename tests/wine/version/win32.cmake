# The client of the sys class's Windows version and file members. Its program name is the one
# the Windows version of the prefix is chosen for (AppDefaults\versionclient.exe).
add_executable(versionclient ${CMAKE_CURRENT_LIST_DIR}/version_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(versionclient fnd_idl)
target_include_directories(versionclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(versionclient PRIVATE ole32 oleaut32 uuid ${FND_STATIC_RUNTIME})
