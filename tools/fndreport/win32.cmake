# fndreport.exe: the diagnostic report program, an automation client of the component that
# calls every member by name through IDispatch, its members read from the registered type
# library.
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
add_executable(fndreport
  ${FNDREPORT_DIR}/main.cpp
  ${FNDREPORT_DIR}/automation.cpp
  ${FNDREPORT_DIR}/typelib.cpp
  ${FNDREPORT_DIR}/concurrent.cpp
  ${FNDREPORT_DIR}/capture.cpp
  ${FNDREPORT_DIR}/profile.cpp
  ${FNDREPORT_DIR}/send.cpp
  ${FNDREPORT_PORTABLE_SOURCES}
  ${FND_GEN}/Fennodyne_i.c)
add_dependencies(fndreport fnd_idl)
target_include_directories(fndreport PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src)
target_include_directories(fndreport SYSTEM PRIVATE ${FND_NLOHMANN_INCLUDE})
# The simulated machine: --replay checks that a capture replays before the component is asked.
target_link_libraries(fndreport PRIVATE fndsim fndcore ole32 oleaut32 uuid advapi32 user32 ${FND_STATIC_RUNTIME})
# WinINet (and what it brings with it) loads only when the report is sent.
fnd_delay_load(fndreport wininet-report)
