# Builds the API reference: doxygen, then the enumerator, section and link
# checks. Run as
#   cmake -DDOXYGEN=... -DPYTHON=... -DSOURCE_DIR=... -DOUTPUT=... -P docs_build.cmake
# by the docs target and by the docs test, so both judge the same run.
# Fails on the first warning of any of them.
file(REMOVE_RECURSE ${OUTPUT}/html ${OUTPUT}/xml)
execute_process(COMMAND ${DOXYGEN} ${OUTPUT}/Doxyfile
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "docs: doxygen failed or warned (see above)")
endif()
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/cmake/docs_enumerators.py ${OUTPUT}/xml
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "docs: undocumented enumerators (see above)")
endif()
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/cmake/docs_groups.py ${OUTPUT}/xml
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "docs: members outside the named sections of a header (see above)")
endif()
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/cmake/docs_links.py ${OUTPUT}/html
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "docs: links that lead nowhere (see above)")
endif()
