# Win32 programs of the Wine test bed: each subfolder (helpers/, typelib/, ...) adds its own.
file(GLOB FND_WINE_EXTRAS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/win32.cmake)
foreach(extra ${FND_WINE_EXTRAS})
  include(${extra})
endforeach()
