# Test helpers run under Wine: the message-box answerer, a message-box source to try it on,
# a version-resource reader and the C++ COM client of the component.
set(FND_WINE_HELPERS ${CMAKE_CURRENT_LIST_DIR})

add_executable(msgbox ${FND_WINE_HELPERS}/msgbox.cpp)
target_link_libraries(msgbox PRIVATE user32 ${FND_STATIC_RUNTIME})

add_executable(popup ${FND_WINE_HELPERS}/popup.cpp)
target_link_libraries(popup PRIVATE user32 ${FND_STATIC_RUNTIME})

add_executable(verinfo ${FND_WINE_HELPERS}/verinfo.cpp)
target_link_libraries(verinfo PRIVATE version ${FND_STATIC_RUNTIME})

add_executable(comclient
  ${FND_WINE_HELPERS}/comclient.cpp
  ${FND_WINE_HELPERS}/comclient_core.cpp
  ${FND_WINE_HELPERS}/comclient_registry.cpp
  ${FND_WINE_HELPERS}/comclient_consent.cpp
  ${FND_GEN}/Fennodyne_i.c)
add_dependencies(comclient fnd_idl)
target_include_directories(comclient PRIVATE ${FND_GEN} ${FND_WINE_HELPERS})
target_compile_definitions(comclient PRIVATE
  FND_ALLOWED_HOST_1="${FND_ALLOWED_HOST_1}" FND_ALLOWED_HOST_2="${FND_ALLOWED_HOST_2}")
target_link_libraries(comclient PRIVATE ole32 oleaut32 uuid advapi32 user32 version ${FND_STATIC_RUNTIME})

# The stand-in ASPI layer of the optical drive tests: wnaspi32.dll over a described SCSI bus.
add_library(wnaspi32 SHARED ${FND_WINE_HELPERS}/aspi_standin.cpp)
set_target_properties(wnaspi32 PROPERTIES PREFIX "" OUTPUT_NAME wnaspi32)
target_link_libraries(wnaspi32 PRIVATE ${FND_STATIC_RUNTIME})

# The C++ client of the CDDrive class.
add_executable(cdclient ${FND_WINE_HELPERS}/cdclient.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(cdclient fnd_idl)
target_include_directories(cdclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(cdclient PRIVATE ole32 oleaut32 uuid ${FND_STATIC_RUNTIME})
