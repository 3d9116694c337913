# Windows builds, 32-bit (i686) and 64-bit (x86-64) from the same sources: the product
# (Fennodyne.dll, fndbios.exe, fndreport.exe) in bin/, and nothing else there; the Wine test bed's
# clients, doubles and stand-ins for system libraries and the benchmark clients in test-bin/, from
# where the tests install what they need.
enable_language(RC)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(FND_WIN_ARCH x64)
  set(FND_WIDL_ARCH -m64)
  set(FND_STDOLE_DEFAULT /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(FND_WIN_ARCH x86)
  set(FND_WIDL_ARCH -m32)
  set(FND_STDOLE_DEFAULT /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# One self-contained module: no MinGW runtime DLLs to ship beside it.
set(FND_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# Type library and interface header from the IDL.
find_program(WIDL widl REQUIRED)
set(FND_WINE_IDL_DIR /usr/include/wine/wine/windows CACHE PATH "Windows IDL files (libwine-dev)")
set(FND_STDOLE_DIR ${FND_STDOLE_DEFAULT} CACHE PATH "Folder of stdole2.tlb (wine32 or wine64)")
set(FND_IDL ${CMAKE_SOURCE_DIR}/src/resources/Fennodyne.idl)
set(FND_GEN ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${FND_GEN}/Fennodyne.tlb ${FND_GEN}/Fennodyne_h.h ${FND_GEN}/Fennodyne_i.c
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FND_GEN}
  COMMAND ${WIDL} ${FND_WIDL_ARCH} -I ${FND_WINE_IDL_DIR} -L ${FND_STDOLE_DIR}
          -t -T ${FND_GEN}/Fennodyne.tlb
          -h -H ${FND_GEN}/Fennodyne_h.h
          -u -U ${FND_GEN}/Fennodyne_i.c
          ${FND_IDL}
  DEPENDS ${FND_IDL}
  COMMENT "widl Fennodyne.idl"
  VERBATIM)
add_custom_target(fnd_idl DEPENDS ${FND_GEN}/Fennodyne.tlb ${FND_GEN}/Fennodyne_h.h ${FND_GEN}/Fennodyne_i.c)

file(GLOB_RECURSE FND_COM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*/com/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/win32/*.cpp)
# The core's locks are part of every build of it (the programs linking it too): kernel32's.
list(FILTER FND_COM_SOURCES EXCLUDE REGEX "/win32_critical_section\\.cpp$")
target_sources(fndcore PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_critical_section.cpp)
# The integer benchmark's code as every other 32-bit x86 compiler makes it: arguments pushed, not
# stored into a frame reserved in advance. The Windows target reserves the frame so that it can
# probe the stack, which only frames of a page or more need; this file's frames are far smaller
# (an error says so if one ever grows), and the reserved frames cost the loop 2 to 4 %.
if(FND_WIN_ARCH STREQUAL x86)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/cpu/dhrystone.cpp PROPERTIES COMPILE_OPTIONS
    "-mno-stack-arg-probe;-mno-accumulate-outgoing-args;-Werror=frame-larger-than=4000")
endif()
add_library(Fennodyne SHARED
  ${FND_COM_SOURCES}
  ${FND_GEN}/Fennodyne_i.c
  ${CMAKE_SOURCE_DIR}/src/resources/Fennodyne.rc
  ${CMAKE_SOURCE_DIR}/src/resources/Fennodyne.def)
add_dependencies(Fennodyne fnd_idl)
set_target_properties(Fennodyne PROPERTIES PREFIX "" OUTPUT_NAME Fennodyne)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/resources/Fennodyne.rc PROPERTIES
  OBJECT_DEPENDS ${FND_GEN}/Fennodyne.tlb)
target_include_directories(Fennodyne PRIVATE ${FND_GEN} ${CMAKE_SOURCE_DIR}/src)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I ${FND_GEN}")
target_link_libraries(Fennodyne PRIVATE fndsim fndcore
  ole32 oleaut32 uuid advapi32 user32 gdi32 version shell32 ${FND_STATIC_RUNTIME})
if(FND_WIN_ARCH STREQUAL x86)
  target_link_options(Fennodyne PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
endif()
# Winsock, WinINet and the multimedia library load with the first member that calls them.
include(${CMAKE_SOURCE_DIR}/cmake/delay_load.cmake)
fnd_delay_load(Fennodyne wininet wsock32 winmm)

# The Win32 code generator must not see the host's test sources: each program folder adds itself.
file(GLOB FND_WIN32_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/win32.cmake)
foreach(extra ${FND_WIN32_PROGRAMS})
  include(${extra})
endforeach()
# Everything after this line is for the tests and benchmarks only.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-bin)
file(GLOB FND_WIN32_EXTRAS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/*/win32.cmake ${CMAKE_SOURCE_DIR}/bench/win32.cmake)
foreach(extra ${FND_WIN32_EXTRAS})
  include(${extra})
endforeach()
