# The video class's client under Wine (tests and the benchmark).
add_executable(videoclient ${CMAKE_CURRENT_LIST_DIR}/video_client.cpp ${FND_GEN}/Fennodyne_i.c)
add_dependencies(videoclient fnd_idl)
target_include_directories(videoclient PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(videoclient PRIVATE ole32 oleaut32 uuid user32 gdi32 ${FND_STATIC_RUNTIME})

# The benchmark program: the drawing test's code on the real display areas, beside the raw calls.
add_executable(videobench ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_display.cpp ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_timing.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_ui.cpp ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_threads.cpp)
target_include_directories(videobench PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(videobench PRIVATE fndcore user32 gdi32 ${FND_STATIC_RUNTIME})
