# framecheck.exe: the frame's helpers over the real platform areas, for the Wine suite.
add_executable(framecheck
  ${CMAKE_CURRENT_LIST_DIR}/framecheck.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_registry.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_version.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_timing.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_threads.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_ui.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_text.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_paths.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_internet.cpp)
target_include_directories(framecheck PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(framecheck PRIVATE fndcore wininet user32 advapi32 ${FND_STATIC_RUNTIME})
