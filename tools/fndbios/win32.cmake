# fndbios.exe: the firmware reader program the component starts on the NT family. It installs
# beside the DLL; the set-up copies it into the system folder.
add_executable(fndbios ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(fndbios PRIVATE fndcore ${FND_STATIC_RUNTIME})
