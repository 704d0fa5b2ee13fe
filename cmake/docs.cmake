# The API reference (`cmake --build BUILD --target docs`): HTML under
# BUILD/docs/html. Not part of the default build; a missing doxygen makes
# the target fail with a hint rather than the configure step.
find_package(Doxygen QUIET)
find_package(Python3 COMPONENTS Interpreter QUIET)
set(SATUTIL_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
if(DOXYGEN_FOUND AND Python3_Interpreter_FOUND)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${SATUTIL_DOCS_OUTPUT}/Doxyfile @ONLY)
  set(SATUTIL_DOCS_COMMAND ${CMAKE_COMMAND}
    -DDOXYGEN=${DOXYGEN_EXECUTABLE} -DPYTHON=${Python3_EXECUTABLE}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${SATUTIL_DOCS_OUTPUT}
    -P ${PROJECT_SOURCE_DIR}/cmake/docs_build.cmake)
  file(GLOB _satutil_doc_inputs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/include/satutil/*.h ${PROJECT_SOURCE_DIR}/docs/*.md
    ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.xml
    ${PROJECT_SOURCE_DIR}/docs/examples/*)
  # The stamp is written only after a run without warning, so a failed run
  # is never taken for an up-to-date reference.
  add_custom_command(
    OUTPUT ${SATUTIL_DOCS_OUTPUT}/docs.stamp
    COMMAND ${SATUTIL_DOCS_COMMAND}
    COMMAND ${CMAKE_COMMAND} -E touch ${SATUTIL_DOCS_OUTPUT}/docs.stamp
    DEPENDS ${SATUTIL_DOCS_OUTPUT}/Doxyfile ${_satutil_doc_inputs}
      ${PROJECT_SOURCE_DIR}/cmake/docs_build.cmake ${PROJECT_SOURCE_DIR}/cmake/docs_enumerators.py
      ${PROJECT_SOURCE_DIR}/cmake/docs_groups.py ${PROJECT_SOURCE_DIR}/cmake/docs_links.py
      ${PROJECT_SOURCE_DIR}/cmake/docs_autolink.py
    COMMENT "API reference in ${SATUTIL_DOCS_OUTPUT}/html"
    VERBATIM)
  add_custom_target(docs DEPENDS ${SATUTIL_DOCS_OUTPUT}/docs.stamp)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen or python3 is missing (scripts/install-deps installs them)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
