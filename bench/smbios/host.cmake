# The cost of one SMBIOS query on a full table, natively (Google Benchmark).
if(benchmark_FOUND)
  add_executable(fnd_smbios_bench ${CMAKE_CURRENT_LIST_DIR}/smbios_bench.cpp)
  target_link_libraries(fnd_smbios_bench PRIVATE fndsim benchmark::benchmark)
  target_compile_definitions(fnd_smbios_bench PRIVATE FND_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
endif()
