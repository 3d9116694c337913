# The application inventory's test programs: a C++ client of the sys class's inventory members
# (which also makes shortcut files and WIN.INI lines), and a program with a titled window and a
# version block that the tests run and copy into the prefix.
add_executable(appsclient ${CMAKE_CURRENT_LIST_DIR}/apps_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(appsclient fnd_idl)
target_include_directories(appsclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(appsclient PRIVATE ole32 oleaut32 uuid user32 shell32 ${FND_STATIC_RUNTIME})

add_executable(appwindow ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp ${CMAKE_CURRENT_LIST_DIR}/app_window.rc)
target_link_libraries(appwindow PRIVATE user32 ${FND_STATIC_RUNTIME})
