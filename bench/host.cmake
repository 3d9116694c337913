# Native benchmarks (Google Benchmark), one folder per class: bench/<class>/host.cmake.
# They print their results and are never part of the test suite's pass or fail.
find_package(benchmark QUIET)
file(GLOB FND_BENCH_HOST CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/host.cmake)
foreach(bench ${FND_BENCH_HOST})
  include(${bench})
endforeach()
