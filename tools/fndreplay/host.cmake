# fndreplay: a capture's report, natively (no Wine). The gathering is a library of its own, so
# the unit tests replay through the same code.
find_package(nlohmann_json REQUIRED)
add_library(fndreplay_gather STATIC ${CMAKE_CURRENT_LIST_DIR}/native_gather.cpp)
target_include_directories(fndreplay_gather PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fndreplay_gather PUBLIC fndsim)
add_executable(fndreplay ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(fndreplay PRIVATE fndreplay_gather nlohmann_json::nlohmann_json)
set_target_properties(fndreplay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The program's own answers: a capture it cannot read gives its message and exit 2.
add_test(NAME fndreplay.RefusesWhatIsNotACapture
  COMMAND sh -c "'$<TARGET_FILE:fndreplay>' '${CMAKE_SOURCE_DIR}/README.md' --out '${CMAKE_BINARY_DIR}/replay-test'; test $? -eq 2")
# A capture of format 1 (before the tables of answers).
add_test(NAME fndreplay.ReplaysASample
  COMMAND $<TARGET_FILE:fndreplay> ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/capture_fuzz/xp-sample.fndcap --out ${CMAKE_BINARY_DIR}/replay-test)
# A table of answers with a line it cannot read: the message names the entry and the line.
add_test(NAME fndreplay.RefusesABrokenTableOfAnswers
  COMMAND sh -c "'$<TARGET_FILE:fndreplay>' '${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/capture_fuzz/bad-answers.fndcap' --out '${CMAKE_BINARY_DIR}/replay-test' 2>&1 | grep -q 'answers/storage.txt: answer line 2'; test $? -eq 0 && '$<TARGET_FILE:fndreplay>' '${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/capture_fuzz/bad-answers.fndcap' --out '${CMAKE_BINARY_DIR}/replay-test' 2>/dev/null; test $? -eq 2")

# The corpus of real machines (scripts/make-captures.sh): each capture of the Wine test prefix
# replays natively into the answers of the report made with it.
file(GLOB FND_CAPTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/captures/*.fndcap)
foreach(capture ${FND_CAPTURES})
  get_filename_component(mode ${capture} NAME_WE)
  add_test(NAME fndreplay.Capture.${mode}
    COMMAND $<TARGET_FILE:fndreplay> ${capture} --out ${CMAKE_BINARY_DIR}/replay-test/${mode} --check)
endforeach()
