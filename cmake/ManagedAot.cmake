# Runs one ahead-of-time compilation; keeps the compiler's chatter in a log file and
# shows it only when the compilation fails.
set(ENV{MONO_PATH} "${MONO_PATH}")
execute_process(COMMAND ${MONO} ${OPTIONS} ${ASSEMBLY}
                RESULT_VARIABLE rc OUTPUT_FILE ${LOG} ERROR_FILE ${LOG}.err)
if(NOT rc EQUAL 0)
  file(READ ${LOG} out)
  file(READ ${LOG}.err err)
  message(FATAL_ERROR "AOT compilation of ${ASSEMBLY} failed (${rc}):\n${out}\n${err}")
endif()
