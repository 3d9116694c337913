# Test helpers run under Wine: the message-box answerer and a message-box source to try it on.
set(FND_WINE_HELPERS ${CMAKE_CURRENT_LIST_DIR})

add_executable(msgbox ${FND_WINE_HELPERS}/msgbox.cpp)
target_link_libraries(msgbox PRIVATE user32 ${FND_STATIC_RUNTIME})

add_executable(popup ${FND_WINE_HELPERS}/popup.cpp)
target_link_libraries(popup PRIVATE user32 ${FND_STATIC_RUNTIME})
