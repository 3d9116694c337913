# Host build: unit tests over the simulated machine, fuzz targets, benchmarks.
enable_testing()
find_package(GTest REQUIRED)

# The report program's document, its jobs (summary, findings, comparison) and its writers are
# portable and tested here too.
include(${CMAKE_SOURCE_DIR}/tools/fndreport/sources.cmake)
add_library(fndreport_portable STATIC ${FNDREPORT_PORTABLE_SOURCES})
target_include_directories(fndreport_portable PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_include_directories(fndreport_portable SYSTEM PUBLIC ${FND_NLOHMANN_INCLUDE})
# --replay checks a capture with the simulated machine.
target_link_libraries(fndreport_portable PUBLIC fndsim)

file(GLOB_RECURSE FND_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(fnd_unit_tests ${FND_UNIT_SOURCES})
target_link_libraries(fnd_unit_tests PRIVATE fndsim fndreplay_check fndreport_portable GTest::gtest GTest::gtest_main)
target_include_directories(fnd_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(fnd_unit_tests PRIVATE
  FND_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  FND_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
  FND_FIXTURE_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
include(GoogleTest)
gtest_discover_tests(fnd_unit_tests DISCOVERY_TIMEOUT 60)

# Further host targets (programs, their tests, benchmarks) add themselves from their folders.
file(GLOB FND_HOST_EXTRAS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/host.cmake ${CMAKE_SOURCE_DIR}/tests/*/host.cmake
  ${CMAKE_SOURCE_DIR}/bench/host.cmake)
foreach(extra ${FND_HOST_EXTRAS})
  include(${extra})
endforeach()
