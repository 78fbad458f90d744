# Runs one build step whose outputs are kept in a cache outside the build folder, so
# that every clone of the tree (and every rebuild from scratch) reuses them.
#
#   cmake -DCACHE_DIR=<folder or empty> -DKEY=<text> -DKEY_FILES=<files> -DOUTPUTS=<files>
#         -DLOG=<file> -DCOMMAND=<command and arguments> [-DWORKING_DIRECTORY=<folder>]
#         -P CachedStep.cmake
# with the lists joined by "|" (cmake/Managed.cmake, orvex_cached_step).
#
# The key is the text (the tools' versions and the options, without any path of the
# clone) and the bytes of every key file. A hit copies the cached outputs into place;
# a miss runs the command, keeping its chatter in LOG and showing it only when the
# command fails, then stores the outputs under the key. Without CACHE_DIR the step
# just runs.

foreach(v KEY_FILES OUTPUTS COMMAND)
  string(REPLACE "|" ";" ${v} "${${v}}")
endforeach()
set(key_text "${KEY}")
foreach(f IN LISTS KEY_FILES)
  get_filename_component(name ${f} NAME)
  file(SHA256 ${f} digest)
  string(APPEND key_text "\n${name} ${digest}")
endforeach()
string(SHA256 key "${key_text}")
set(entry "${CACHE_DIR}/${key}")

function(restore_outputs)
  foreach(out IN LISTS OUTPUTS)
    get_filename_component(name ${out} NAME)
    if(NOT EXISTS "${entry}/${name}")
      return()
    endif()
  endforeach()
  foreach(out IN LISTS OUTPUTS)
    get_filename_component(name ${out} NAME)
    get_filename_component(dir ${out} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE "${entry}/${name}" ${out})
  endforeach()
  set(restored ON PARENT_SCOPE)
endfunction()

set(restored OFF)
if(CACHE_DIR AND IS_DIRECTORY "${entry}")
  restore_outputs()
endif()
if(restored)
  return()
endif()

if(NOT WORKING_DIRECTORY)
  set(WORKING_DIRECTORY .)
endif()
execute_process(COMMAND ${COMMAND} WORKING_DIRECTORY ${WORKING_DIRECTORY}
                RESULT_VARIABLE rc OUTPUT_FILE ${LOG} ERROR_FILE ${LOG}.err)
if(NOT rc EQUAL 0)
  file(READ ${LOG} out)
  file(READ ${LOG}.err err)
  list(JOIN COMMAND " " shown)
  message(FATAL_ERROR "${shown}\nfailed (${rc}):\n${out}\n${err}")
endif()

if(NOT CACHE_DIR)
  return()
endif()
# Stored whole or not at all: a step running at the same time in another clone may
# store the same entry first, which is as good.
string(RANDOM LENGTH 12 suffix)
set(staging "${CACHE_DIR}/.staging-${key}-${suffix}")
file(MAKE_DIRECTORY ${staging})
foreach(out IN LISTS OUTPUTS)
  get_filename_component(name ${out} NAME)
  file(COPY_FILE ${out} "${staging}/${name}")
endforeach()
file(RENAME ${staging} ${entry} RESULT moved)   # fails when the entry is there
if(NOT moved EQUAL 0)
  file(REMOVE_RECURSE ${staging})
endif()
