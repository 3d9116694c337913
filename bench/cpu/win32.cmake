# The cpu class's client under Wine (tests and benchmarks), with the same Dhrystone code linked
# in for the plain-program comparison.
add_executable(cpuclient ${CMAKE_CURRENT_LIST_DIR}/cpu_client.cpp ${CMAKE_SOURCE_DIR}/src/cpu/dhrystone.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_processor.cpp
  ${FND_GEN}/Fennodyne_i.c)
add_dependencies(cpuclient fnd_idl)
target_include_directories(cpuclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(cpuclient PRIVATE ole32 oleaut32 uuid user32 ${FND_STATIC_RUNTIME})
