# tlbcheck.exe: lists the type library of a module for the Wine test.
if(NOT TARGET tlbcheck)
  add_executable(tlbcheck ${CMAKE_CURRENT_LIST_DIR}/tlbcheck.cpp)
  target_link_libraries(tlbcheck PRIVATE oleaut32 ole32 uuid shell32 ${FND_STATIC_RUNTIME})
endif()
