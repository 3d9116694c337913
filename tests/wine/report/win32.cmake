# reportdouble.dll: a stand-in class for the report's failure paths (tests/wine/cases/report.sh).
add_library(reportdouble SHARED ${CMAKE_CURRENT_LIST_DIR}/report_double.cpp ${CMAKE_CURRENT_LIST_DIR}/reportdouble.def)
set_target_properties(reportdouble PROPERTIES PREFIX "" OUTPUT_NAME reportdouble)
target_link_libraries(reportdouble PRIVATE ole32 oleaut32 uuid user32 ${FND_STATIC_RUNTIME})
target_link_options(reportdouble PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
