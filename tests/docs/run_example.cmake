# Runs one example of the API reference and compares what it prints on
# stdout with the output the reference shows beside it:
#   cmake -DPROGRAM=... -DARGS=a;b -DEXPECTED=....out -DWORKDIR=... -P run_example.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS} WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${ARGS} ended with ${rc}:\n${out}${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} ${ARGS} printed\n${out}\nwhere ${EXPECTED} shows\n${expected}")
endif()
