# The memory class's client under Wine (tests and the benchmark), with the throughput test's
# code linked in for the phase rates.
add_executable(memclient ${CMAKE_CURRENT_LIST_DIR}/mem_client.cpp ${CMAKE_SOURCE_DIR}/src/memory/mem_speed.cpp
  ${CMAKE_SOURCE_DIR}/src/memory/memory_kernels.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(memclient fnd_idl)
target_include_directories(memclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(memclient PRIVATE ole32 oleaut32 uuid ${FND_STATIC_RUNTIME})

# The firmware reader's stand-in that hands the component a known table (Wine tests only).
add_executable(fndtablereader ${CMAKE_CURRENT_LIST_DIR}/table_reader.cpp)
target_link_libraries(fndtablereader PRIVATE ${FND_STATIC_RUNTIME})
