# The report program's portable parts (the gathering over a backend, the document, its jobs and
# its writers): in fndreport.exe and, natively, in fndreplay and the unit tests. nlohmann/json is header-only; its headers are copied into
# the build so that the cross build sees them without the host's whole include folder.
set(FNDREPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(FNDREPORT_PORTABLE_SOURCES
  ${FNDREPORT_DIR}/answer.cpp
  ${FNDREPORT_DIR}/gather.cpp
  ${FNDREPORT_DIR}/document.cpp
  ${FNDREPORT_DIR}/format.cpp
  ${FNDREPORT_DIR}/plan.cpp
  ${FNDREPORT_DIR}/options.cpp
  ${FNDREPORT_DIR}/files.cpp
  ${FNDREPORT_DIR}/summary.cpp
  ${FNDREPORT_DIR}/findings.cpp
  ${FNDREPORT_DIR}/analysis.cpp
  ${FNDREPORT_DIR}/compare.cpp
  ${FNDREPORT_DIR}/text_writer.cpp
  ${FNDREPORT_DIR}/json_writer.cpp
  ${FNDREPORT_DIR}/html_writer.cpp
  ${FNDREPORT_DIR}/replay.cpp)
find_path(FND_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT FND_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/install-deps.sh)")
endif()
file(COPY ${FND_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/third_party)
set(FND_NLOHMANN_INCLUDE ${CMAKE_BINARY_DIR}/third_party)
