# fndreplay: a capture's report, natively (no Wine), made by the report's own gathering over
# the component's classes as native objects. The parts are libraries, so that the unit tests
# gather through the same code.
# The comparison of two reports, field by field (fndreplay --check and --compare).
add_library(fndreplay_check STATIC ${CMAKE_CURRENT_LIST_DIR}/report_check.cpp)
target_include_directories(fndreplay_check PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fndreplay_check PUBLIC fndreport_portable)
# The component's classes as native objects over a machine (native_members.h), one file per
# class: what the report's gathering calls on a replay instead of Fennodyne.dll.
file(GLOB FNDREPLAY_MEMBER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/native_members*.cpp)
add_library(fndreplay_members STATIC ${FNDREPLAY_MEMBER_SOURCES})
target_include_directories(fndreplay_members PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tools/fndreport)
target_link_libraries(fndreplay_members PUBLIC fndsim)
# The report's backend over them, with the members' declarations of the type library made from
# the interface definition at build time.
find_program(FND_PYTHON3 python3 REQUIRED)
set(FNDREPLAY_GEN ${CMAKE_BINARY_DIR}/generated/fndreplay)
add_custom_command(OUTPUT ${FNDREPLAY_GEN}/declared_members.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FNDREPLAY_GEN}
  COMMAND ${FND_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/declared_members.py ${CMAKE_SOURCE_DIR}/src/resources/Fennodyne.idl
          ${FNDREPLAY_GEN}/declared_members.inc
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/declared_members.py ${CMAKE_SOURCE_DIR}/src/resources/Fennodyne.idl
  COMMENT "The members' declarations from Fennodyne.idl")
add_library(fndreplay_native STATIC ${CMAKE_CURRENT_LIST_DIR}/native_backend.cpp ${CMAKE_CURRENT_LIST_DIR}/replay_report.cpp
  ${FNDREPLAY_GEN}/declared_members.inc)
target_include_directories(fndreplay_native PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${FNDREPLAY_GEN})
target_link_libraries(fndreplay_native PUBLIC fndreplay_members fndreport_portable fndsim)
add_executable(fndreplay ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(fndreplay PRIVATE fndreplay_native fndreplay_check)
# The unit tests reach the objects, and the type library's declaration they are checked against.
target_link_libraries(fnd_unit_tests PRIVATE fndreplay_native fndreplay_members)
target_compile_definitions(fnd_unit_tests PRIVATE FND_IDL_FILE="${CMAKE_SOURCE_DIR}/src/resources/Fennodyne.idl")
set_target_properties(fndreplay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The program's own answers: a capture it cannot read gives its message and exit 2.
add_test(NAME fndreplay.RefusesWhatIsNotACapture
  COMMAND sh -c "'$<TARGET_FILE:fndreplay>' '${CMAKE_SOURCE_DIR}/README.md' --out '${CMAKE_BINARY_DIR}/replay-test'; test $? -eq 2")
add_test(NAME fndreplay.ReplaysASample
  COMMAND $<TARGET_FILE:fndreplay> ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/capture_fuzz/xp-sample.fndcap --out ${CMAKE_BINARY_DIR}/replay-test)

# --compare: the same report is the same (0), a report of another machine differs (1), a file
# that is no report cannot be compared (2).
set(FND_REPORT_FIXTURE ${CMAKE_SOURCE_DIR}/tests/fixtures/report/format2-full.json)
add_test(NAME fndreplay.CompareSame COMMAND $<TARGET_FILE:fndreplay> --compare ${FND_REPORT_FIXTURE} ${FND_REPORT_FIXTURE})
add_test(NAME fndreplay.CompareDifferent
  COMMAND sh -c "sed 's/\"VM\"/\"OTHER-PC\"/' '${FND_REPORT_FIXTURE}' > '${CMAKE_BINARY_DIR}/compare-other.json' && '$<TARGET_FILE:fndreplay>' --compare '${FND_REPORT_FIXTURE}' '${CMAKE_BINARY_DIR}/compare-other.json'; test $? -eq 1")
add_test(NAME fndreplay.CompareUnreadable
  COMMAND sh -c "'$<TARGET_FILE:fndreplay>' --compare '${FND_REPORT_FIXTURE}' '${CMAKE_SOURCE_DIR}/README.md'; test $? -eq 2")

# The corpus of real machines (scripts/make-captures.sh): each capture of the Wine test prefix
# replays natively into the answers of the report made with it.
file(GLOB FND_CAPTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/captures/*.fndcap)
foreach(capture ${FND_CAPTURES})
  get_filename_component(mode ${capture} NAME_WE)
  add_test(NAME fndreplay.Capture.${mode}
    COMMAND $<TARGET_FILE:fndreplay> ${capture} --out ${CMAKE_BINARY_DIR}/replay-test/${mode} --check)
endforeach()
