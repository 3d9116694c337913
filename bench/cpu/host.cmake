# The processor benchmarks natively. The Dhrystone code is compiled at the optimisation level
# of the component's own build (Release), so the scores compare like for like.
add_library(fnd_bench_dhrystone OBJECT ${CMAKE_SOURCE_DIR}/src/cpu/dhrystone.cpp)
target_include_directories(fnd_bench_dhrystone PRIVATE ${CMAKE_SOURCE_DIR}/src)
separate_arguments(FND_BENCH_RELEASE_FLAGS UNIX_COMMAND "${CMAKE_CXX_FLAGS_RELEASE}")
target_compile_options(fnd_bench_dhrystone PRIVATE ${FND_BENCH_RELEASE_FLAGS})

add_executable(fnd_cpu_native ${CMAKE_CURRENT_LIST_DIR}/cpu_native.cpp $<TARGET_OBJECTS:fnd_bench_dhrystone>)
target_include_directories(fnd_cpu_native PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fnd_cpu_native PRIVATE fndcore)

if(benchmark_FOUND)
  add_executable(fnd_cpu_bench ${CMAKE_CURRENT_LIST_DIR}/cpu_bench.cpp $<TARGET_OBJECTS:fnd_bench_dhrystone>)
  target_include_directories(fnd_cpu_bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fnd_cpu_bench PRIVATE benchmark::benchmark)
endif()
