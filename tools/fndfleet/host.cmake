# fndfleet: the fleet's server (Linux), over SQLite or PostgreSQL.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FND_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(FND_PQXX REQUIRED IMPORTED_TARGET libpqxx)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

# The report reading and the storage, shared by the program, its tests and its benchmark.
add_library(fndfleet_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/report_doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server.cpp)
target_include_directories(fndfleet_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fndfleet_core PUBLIC PkgConfig::FND_HTTPLIB PkgConfig::FND_PQXX SQLite::SQLite3
  OpenSSL::Crypto nlohmann_json::nlohmann_json Threads::Threads)

add_executable(fndfleet ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(fndfleet PRIVATE fndfleet_core)
