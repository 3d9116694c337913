# The trivial programs whose starts under Wine are the quick report's references: one that
# loads nothing, and one that loads the system libraries the report loads when it starts.
add_executable(fndbare ${CMAKE_CURRENT_LIST_DIR}/bare.cpp)
target_link_libraries(fndbare PRIVATE ${FND_STATIC_RUNTIME})
add_executable(fndbarelibs ${CMAKE_CURRENT_LIST_DIR}/bare_libraries.cpp)
target_link_libraries(fndbarelibs PRIVATE ole32 oleaut32 user32 advapi32 ${FND_STATIC_RUNTIME})
