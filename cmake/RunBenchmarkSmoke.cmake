# cmake -DPROGRAM=<benchmark program> [-DSECONDS=<bound>] -P RunBenchmarkSmoke.cmake
# Runs the program once with its shortest repetition; fails when it does not end within SECONDS,
# exits non-zero, reports an engine error or a failed run, or prints no ratio with a value. A
# ratio's value is read where it is printed: after the word in a line of text ("ratio ... = 1.2",
# "ratio ...: 1.2", "ratio=1.2"), or in the results table's row under a column whose heading has
# the word, so headings alone do not count; every value read must be a positive number. Its
# timings are not looked at.
if(NOT SECONDS)
  set(SECONDS 60)
endif()
execute_process(
  COMMAND ${PROGRAM} --benchmark_min_time=0.001 --benchmark_repetitions=1 --benchmark_color=false
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT ${SECONDS})

# One value as printed: a number, optionally with the table's thousands or millionths suffix.
function(check_ratio_value text where)
  if(text MATCHES "^([0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?)[kMGTmunp]?$" AND CMAKE_MATCH_1 GREATER 0)
    set_property(GLOBAL APPEND PROPERTY smoke_ratios "${text}")
  else()
    set_property(GLOBAL APPEND PROPERTY smoke_bad_ratios "'${text}' in ${where}")
  endif()
endfunction()

# The values of the ratio columns in a table row; `headings` are the counters' column headings.
function(check_table_row line headings)
  string(REGEX REPLACE " +" ";" cells "${line}")
  list(GET cells 0 name)
  if(name MATCHES "_(stddev|cv)$")
    return()
  endif()
  # The name, the real and CPU times with their units and the iterations come first.
  set(column 6)
  foreach(heading IN LISTS headings)
    if(heading MATCHES "[Rr]atio")
      list(LENGTH cells count)
      if(column LESS count)
        list(GET cells ${column} value)
        check_ratio_value("${value}" "${name}, column ${heading}")
      else()
        check_ratio_value("" "${name}, column ${heading}")
      endif()
    endif()
    math(EXPR column "${column} + 1")
  endforeach()
endfunction()

function(check_text_line line)
  # Counters printed as name=value (the table's form when its counters do not fit columns).
  string(REGEX MATCHALL "[A-Za-z_]*[Rr]atio[A-Za-z_]*=[^ ]*" pairs "${line}")
  foreach(pair IN LISTS pairs)
    string(REGEX REPLACE "^[^=]*=" "" value "${pair}")
    check_ratio_value("${value}" "'${line}'")
  endforeach()
  if(pairs)
    return()
  endif()
  # A sentence: the number after the last '=' or ':' that follows the word, else right after it.
  set(value "")
  if(line MATCHES "[Rr]atio.*[=:] *([^ ,()]*)")
    set(value "${CMAKE_MATCH_1}")
  elseif(line MATCHES "[Rr]atio +([^ ,()]*)")
    set(value "${CMAKE_MATCH_1}")
  endif()
  check_ratio_value("${value}" "'${line}'")
endfunction()

function(check_ratios text)
  # Colours (reporters of the programs' own keep them), and characters that would split or
  # bracket the list of lines.
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" text "${text}")
  string(REGEX REPLACE "[][;]" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(headings "")
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Benchmark +Time +CPU +Iterations(.*)$")
      string(STRIP "${CMAKE_MATCH_1}" rest)
      string(REGEX REPLACE " +" ";" headings "${rest}")
      if(rest STREQUAL "UserCounters...")
        set(headings "")
      endif()
      set(in_table TRUE)
    elseif(line MATCHES "^-+$")
    elseif(in_table AND line MATCHES "^[^ ]+ +[0-9.]+ +[a-z%]+ +[0-9.]+ +[a-z%]+ +[0-9]+( |$)")
      check_table_row("${line}" "${headings}")
      # Counters that did not fit columns follow the row as name=value.
      string(REGEX REPLACE "^[^ ]+" "" after_name "${line}")
      if(after_name MATCHES "[Rr]atio[A-Za-z_]*=")
        check_text_line("${after_name}")
      endif()
    elseif(line MATCHES "[Rr]atio")
      set(in_table FALSE)
      check_text_line("${line}")
    else()
      set(in_table FALSE)
    endif()
  endforeach()
endfunction()

set(all "${output}${errors}")
set(problem "")
if(result MATCHES "timeout")
  set(problem "did not end within ${SECONDS} s")
elseif(all MATCHES "engine error or warning during the benchmark|FAILED")
  set(problem "reported an engine error or a failed run")
elseif(NOT result EQUAL 0)
  set(problem "exited with ${result}")
else()
  check_ratios("${output}")
  get_property(ratios GLOBAL PROPERTY smoke_ratios)
  get_property(bad GLOBAL PROPERTY smoke_bad_ratios)
  if(bad)
    list(JOIN bad "\n  " bad)
    set(problem "printed a ratio that is not a positive number:\n  ${bad}")
  elseif(NOT ratios)
    set(problem "printed no ratio with a value")
  endif()
endif()
if(problem)
  message("${all}")
  message(FATAL_ERROR "${PROGRAM} ${problem}")
endif()
