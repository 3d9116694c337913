# The fleet server's tests: the same cases on SQLite and on a PostgreSQL server that
# tests/fleet/run.sh starts, each inside a network namespace of its own with only loopback;
# and the page in headless Chromium.
add_executable(fnd_fleet_tests ${CMAKE_CURRENT_LIST_DIR}/fleet_test.cpp)
target_link_libraries(fnd_fleet_tests PRIVATE fndfleet_core GTest::gtest GTest::gtest_main)
target_compile_definitions(fnd_fleet_tests PRIVATE FND_FLEET_SAMPLE="${CMAKE_CURRENT_LIST_DIR}/report.json")
foreach(backend sqlite postgresql)
  add_test(NAME fleet_${backend}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh ${backend} $<TARGET_FILE:fnd_fleet_tests>)
  set_tests_properties(fleet_${backend} PROPERTIES TIMEOUT 600)
endforeach()
add_test(NAME fleet_page COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh page $<TARGET_FILE:fndfleet>)
set_tests_properties(fleet_page PROPERTIES TIMEOUT 600)
