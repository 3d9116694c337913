# fleetsend.exe: the report program's sender (tools/fndreport/send.cpp) for the fleet case.
add_executable(fleetsend ${CMAKE_CURRENT_LIST_DIR}/fleetsend.cpp ${CMAKE_SOURCE_DIR}/tools/fndreport/send.cpp)
target_include_directories(fleetsend PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(fleetsend PRIVATE wininet ${FND_STATIC_RUNTIME})
