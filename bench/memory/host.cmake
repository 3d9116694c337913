# The native reference of the memory throughput test (a plain program: it prints MB/s).
add_executable(fnd_memspeed_reference ${CMAKE_CURRENT_LIST_DIR}/memspeed_reference.cpp)
target_link_libraries(fnd_memspeed_reference PRIVATE fndcore)
