# The parameter form: the page under <datadir>/satutil/paramform and the
# command satutil-paramform, which embeds a program's option document in the
# page. Both belong to the install component "paramform".
set(SATUTIL_PARAMFORM_PAGE_DIR ${CMAKE_INSTALL_DATADIR}/satutil/paramform)
install(FILES
  ${PROJECT_SOURCE_DIR}/web/paramform/index.html
  ${PROJECT_SOURCE_DIR}/web/paramform/paramform.css
  ${PROJECT_SOURCE_DIR}/web/paramform/paramform.js
  DESTINATION ${SATUTIL_PARAMFORM_PAGE_DIR} COMPONENT paramform)

# The installed command finds the page relative to its own place, so that an
# install moved with `cmake --install --prefix` (or packaged) still works.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${SATUTIL_PARAMFORM_PAGE_DIR}")
  set(_paramform_page "${CMAKE_INSTALL_FULL_DATADIR}/satutil/paramform")
else()
  file(RELATIVE_PATH _paramform_page /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${SATUTIL_PARAMFORM_PAGE_DIR})
endif()
set(_paramform_script ${PROJECT_SOURCE_DIR}/scripts/paramform)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_paramform_script})
file(READ ${_paramform_script} _paramform_text)
string(REPLACE "PAGE_DIR = \"../web/paramform\"" "PAGE_DIR = \"${_paramform_page}\""
  _paramform_installed "${_paramform_text}")
if(_paramform_installed STREQUAL _paramform_text)
  message(FATAL_ERROR "scripts/paramform no longer holds its PAGE_DIR line")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/paramform/satutil-paramform "${_paramform_installed}")
install(PROGRAMS ${PROJECT_BINARY_DIR}/paramform/satutil-paramform
  DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT paramform)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/satutil-paramform.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT paramform)
