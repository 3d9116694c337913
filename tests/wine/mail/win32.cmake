# fndmaildouble.dll: a mail provider standing in for a mail client (tests/wine/cases/mail.sh).
# It is never named mapi32.dll: Wine's own MAPI32.DLL loads it as the registered provider.
add_library(fndmaildouble SHARED ${CMAKE_CURRENT_LIST_DIR}/mail_double.cpp ${CMAKE_CURRENT_LIST_DIR}/maildouble.def)
set_target_properties(fndmaildouble PROPERTIES PREFIX "" OUTPUT_NAME fndmaildouble)
target_link_libraries(fndmaildouble PRIVATE ${FND_STATIC_RUNTIME})
target_link_options(fndmaildouble PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
