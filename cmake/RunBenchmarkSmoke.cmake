# cmake -DPROGRAM=<benchmark program> -P RunBenchmarkSmoke.cmake
# Runs the program once with its shortest repetition; fails when it exits non-zero, prints no
# ratio, or reports an engine error or a failed run. Its timings are not looked at.
execute_process(
  COMMAND ${PROGRAM} --benchmark_min_time=0.001 --benchmark_repetitions=1
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
set(all "${output}${errors}")
set(problem "")
if(NOT result EQUAL 0)
  set(problem "exited with ${result}")
elseif(all MATCHES "engine error or warning during the benchmark|FAILED")
  set(problem "reported an engine error or a failed run")
elseif(NOT all MATCHES "[Rr]atio")
  set(problem "printed no ratio")
endif()
if(problem)
  message("${all}")
  message(FATAL_ERROR "${PROGRAM} ${problem}")
endif()
