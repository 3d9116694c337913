# Benchmark programs run under Wine, one folder per class: bench/<class>/win32.cmake.
file(GLOB FND_BENCH_WIN32 CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/win32.cmake)
foreach(bench ${FND_BENCH_WIN32})
  include(${bench})
endforeach()
