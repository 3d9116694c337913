# The firmware-table test programs: a C++ client of the sys class's SMBIOS and identity
# members, and a stand-in reader program that hands the component known outcomes.
add_executable(smbiosclient ${CMAKE_CURRENT_LIST_DIR}/smbios_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(smbiosclient fnd_idl)
target_include_directories(smbiosclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(smbiosclient PRIVATE ole32 oleaut32 uuid ${FND_STATIC_RUNTIME})

add_executable(fakebios ${CMAKE_CURRENT_LIST_DIR}/fake_bios.cpp)
target_link_libraries(fakebios PRIVATE ${FND_STATIC_RUNTIME})
