# The fleet server's posts per second and the time of its page for a fleet of 1,000 PCs.
add_executable(fnd_fleet_bench ${CMAKE_CURRENT_LIST_DIR}/fleet_bench.cpp)
target_include_directories(fnd_fleet_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/fleet)
target_link_libraries(fnd_fleet_bench PRIVATE fndfleet_core)
target_compile_definitions(fnd_fleet_bench PRIVATE FND_FLEET_SAMPLE="${CMAKE_SOURCE_DIR}/tests/fleet/report.json")
