# netclient.exe: the network members of one build of the component, for the Wine suite.
add_executable(netclient ${CMAKE_CURRENT_LIST_DIR}/netclient.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(netclient fnd_idl)
target_include_directories(netclient PRIVATE ${FND_GEN} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(netclient PRIVATE ole32 oleaut32 uuid ${FND_STATIC_RUNTIME})
