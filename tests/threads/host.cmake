# The threaded tests of the process-wide state: part of the host tests, and built once more
# with ThreadSanitizer by tests/threads/run-tsan.sh (FND_SANITIZE_THREAD=ON builds only them).
file(GLOB FND_THREAD_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/threads/*.cpp)
add_executable(fnd_thread_tests ${FND_THREAD_SOURCES})
find_package(Threads REQUIRED)
target_link_libraries(fnd_thread_tests PRIVATE fndsim GTest::gtest GTest::gtest_main Threads::Threads)
target_include_directories(fnd_thread_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
gtest_discover_tests(fnd_thread_tests DISCOVERY_TIMEOUT 60)
