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

# The same Dhrystone code as a 32-bit native program, when the host compiler has 32-bit
# libraries (g++-multilib). Not position-independent, as the component's code is not: 32-bit
# position-independent code gives up a register to the global offset table. The source places
# its code, records, globals and frame itself (page and cache-line offsets), so this program,
# the plain Win32 program and the component run the loop from the same places; fnd_dhrystone32 N
# measures N times in one process, as bench/cpu/run.sh asks of every side.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -m32)
set(CMAKE_REQUIRED_LINK_OPTIONS -m32)
check_cxx_source_compiles("#include <cstdio>\nint main() { std::puts(\"\"); }" FND_HOST_HAS_M32)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(FND_HOST_HAS_M32)
  add_executable(fnd_dhrystone32 ${CMAKE_CURRENT_LIST_DIR}/dhrystone_native.cpp ${CMAKE_SOURCE_DIR}/src/cpu/dhrystone.cpp)
  target_include_directories(fnd_dhrystone32 PRIVATE ${CMAKE_SOURCE_DIR}/src)
  # Arguments pushed, as the component's build of this file does (cmake/win32.cmake): the same
  # instructions on both sides.
  target_compile_options(fnd_dhrystone32 PRIVATE -m32 -fno-pie -mno-accumulate-outgoing-args ${FND_BENCH_RELEASE_FLAGS})
  target_link_options(fnd_dhrystone32 PRIVATE -m32 -no-pie)
endif()
