# The configuration probes' test programs: a C++ client of the sys class's probes and browser
# settings, and two stand-ins for the system-resources library (with and without its entry
# point).
add_executable(probesclient ${CMAKE_CURRENT_LIST_DIR}/probes_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(probesclient fnd_idl)
target_include_directories(probesclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(probesclient PRIVATE ole32 oleaut32 uuid advapi32 user32 gdi32 wsock32 ${FND_STATIC_RUNTIME})

add_library(sysresdouble SHARED ${CMAKE_CURRENT_LIST_DIR}/sysres_double.cpp)
set_target_properties(sysresdouble PROPERTIES PREFIX "")
target_compile_definitions(sysresdouble PRIVATE FND_SYSRES_ENTRY)
target_link_options(sysresdouble PRIVATE -Wl,--kill-at)
target_link_libraries(sysresdouble PRIVATE ${FND_STATIC_RUNTIME})

add_library(sysresbare SHARED ${CMAKE_CURRENT_LIST_DIR}/sysres_double.cpp)
set_target_properties(sysresbare PROPERTIES PREFIX "")
target_link_options(sysresbare PRIVATE -Wl,--kill-at)
target_link_libraries(sysresbare PRIVATE ${FND_STATIC_RUNTIME})
