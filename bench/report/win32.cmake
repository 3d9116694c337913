# The trivial program whose start under Wine is the quick report's reference.
add_executable(fndbare ${CMAKE_CURRENT_LIST_DIR}/bare.cpp)
target_link_libraries(fndbare PRIVATE ${FND_STATIC_RUNTIME})
