# Libraries a module loads when one of their functions is first called, not when the module
# itself loads: most uses of the component never reach the network, the upload test or the
# sound members, and each of these libraries brings others with it (Winsock its name service
# and helper libraries, WinINet the shell's). The calls in the code stay as they are.
#
#   fnd_delay_load(<target> <library>...)
#
# links <target> against a delay-import library made with dlltool from
# cmake/delay-load/<library>.def, the list of the library's functions the code calls (in the
# 32-bit decorated form, name@bytes of arguments; the 64-bit build drops the decoration). Link
# against it instead of the library itself. A function that is called but missing from the list
# fails the link with an undefined __imp_ reference to it.
#
# Each function's thunk is named to the linker explicitly (-u): with the binutils of Debian 12,
# a call through a dllimport declaration refers only to the import address and the linker
# would otherwise leave the thunk out, so the first call jumped to address 0.
function(fnd_delay_load target)
  if(CMAKE_DLLTOOL)
    set(dlltool ${CMAKE_DLLTOOL})
  else()
    string(REGEX REPLACE "g\\+\\+(\\.exe)?$" "dlltool" dlltool_guess "${CMAKE_CXX_COMPILER}")
    find_program(FND_DLLTOOL NAMES ${dlltool_guess} dlltool REQUIRED)
    set(dlltool ${FND_DLLTOOL})
  endif()
  set(dir ${CMAKE_BINARY_DIR}/delay-load)
  file(MAKE_DIRECTORY ${dir})
  foreach(library ${ARGN})
    set(source ${CMAKE_SOURCE_DIR}/cmake/delay-load/${library}.def)
    set(def ${dir}/${library}.def)
    set(archive ${dir}/lib${library}_delay.a)  # made in ${dir}: its symbols are named after the file
    file(STRINGS ${source} lines)
    set(text "")
    set(thunks "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)(@[0-9]+)?$")
        set(name ${CMAKE_MATCH_1})
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
          set(export ${CMAKE_MATCH_0})
          list(APPEND thunks "-Wl,-u,_${CMAKE_MATCH_0}")
        else()
          set(export ${name})
          list(APPEND thunks "-Wl,-u,${name}")
        endif()
        string(APPEND text "${export}\n")
      elseif(NOT line MATCHES "^;")
        string(APPEND text "${line}\n")
      endif()
    endforeach()
    file(CONFIGURE OUTPUT ${def} CONTENT "${text}" @ONLY)
    add_custom_command(
      OUTPUT ${archive}
      COMMAND ${dlltool} --input-def ${library}.def --kill-at --output-delaylib lib${library}_delay.a
      WORKING_DIRECTORY ${dir}
      DEPENDS ${source}
      COMMENT "dlltool: delay-import library of ${library}"
      VERBATIM)
    add_custom_target(fnd_delay_${library}_${target} DEPENDS ${archive})
    add_dependencies(${target} fnd_delay_${library}_${target})
    target_link_libraries(${target} PRIVATE ${archive})
    target_link_options(${target} PRIVATE ${thunks})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${archive})
  endforeach()
endfunction()
