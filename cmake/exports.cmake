# Builds the linker version script of the shared library from the public
# headers: every name declared with SATUTIL_API is exported, as a C name and
# as a C++ name (the standard-string forms), and everything else is local.
# Convention: the declared name stands on the same line as SATUTIL_API.
function(satutil_write_version_script out)
  set(names "")
  foreach(header ${ARGN})
    # A changed header changes the list: configure again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} lines REGEX "SATUTIL_API")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*define")
        continue()
      endif()
      # A pointer variable names itself in "(*name)" before any other parenthesis;
      # a function's pointer parameters come after its own name's.
      if(line MATCHES "^[^\\(]*\\(\\*[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\)")
        list(APPEND names ${CMAKE_MATCH_1})
      elseif(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*[\\(\\[;=]")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(text "SATUTIL_1 {\n  global:\n")
  foreach(n ${names})
    string(APPEND text "    ${n};\n")
  endforeach()
  string(APPEND text "    extern \"C++\" {\n")
  foreach(n ${names})
    string(APPEND text "      ${n}*;\n")
  endforeach()
  string(APPEND text "    };\n  local: *;\n};\n")
  file(GENERATE OUTPUT ${out} CONTENT "${text}")
endfunction()
