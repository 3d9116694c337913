# fndreport.exe: the diagnostic report program, an automation client of the component that
# calls every member by name through IDispatch.
add_executable(fndreport
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gather.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture.cpp
  ${CMAKE_SOURCE_DIR}/src/capture/archive.cpp)
target_include_directories(fndreport PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(fndreport PRIVATE ole32 oleaut32 uuid advapi32 user32 ${FND_STATIC_RUNTIME})
