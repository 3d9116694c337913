# sweep.exe: every member of the eight interfaces, read from the registered type library, with
# odd arguments, with consent refused, from a page of a host not allowed, and the soak. It uses
# comclient's helpers (result lines, the prompt answerer, the test browser site).
set(FND_SWEEP_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(sweep
  ${FND_SWEEP_DIR}/sweep.cpp
  ${FND_SWEEP_DIR}/sweep_members.cpp
  ${FND_SWEEP_DIR}/sweep_consent.cpp
  ${FND_SWEEP_DIR}/soak.cpp
  ${FND_SWEEP_DIR}/apartments.cpp
  ${FND_SWEEP_DIR}/comclient_shared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../helpers/comclient_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../helpers/comclient_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../helpers/comclient_consent.cpp
  ${FND_GEN}/Fennodyne_i.c)
add_dependencies(sweep fnd_idl)
target_include_directories(sweep PRIVATE ${FND_GEN} ${CMAKE_CURRENT_LIST_DIR}/../helpers ${FND_SWEEP_DIR})
target_compile_definitions(sweep PRIVATE
  FND_ALLOWED_HOST_1="${FND_ALLOWED_HOST_1}" FND_ALLOWED_HOST_2="${FND_ALLOWED_HOST_2}")
target_link_libraries(sweep PRIVATE ole32 oleaut32 uuid advapi32 user32 gdi32 psapi winmm version ${FND_STATIC_RUNTIME})
