# Build conventions shared by every area.

set(ORVEX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Log entries name their source relative to the source root (Runtime/Allocator/...);
# the debug info does not hold the clone's folder either, so that every clone shares
# one compiler cache.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -fdebug-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)
# A compiler cache with a base folder hands the compiler paths relative to the build folder.
file(RELATIVE_PATH orvex_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" orvex_source_from_build "${orvex_source_from_build}")
if(orvex_source_from_build)
  add_compile_options(-fmacro-prefix-map=${orvex_source_from_build}/=)
endif()

# The gold linker, where the compiler can use it, links the test programs in about half
# the time of the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold ORVEX_LINKER_GOLD)
if(ORVEX_LINKER_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# A fuzz build instruments everything it compiles: every library under a fuzz target carries the
# sanitizers (a fault is reported where it happens) and the coverage that steers the fuzzer.
if(ORVEX_FUZZ)
  set(ORVEX_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

if(ORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(ORVEX_SANITIZE=1)
  # Build steps that run a writing tool over the managed runtime: the runtime keeps its tables
  # until exit, which the leak checker would report as the step's failure.
  set(ORVEX_TOOL_ENV ${CMAKE_COMMAND} -E env
    "ASAN_OPTIONS=detect_leaks=0:suppressions=${CMAKE_SOURCE_DIR}/cmake/asan.supp")
else()
  set(ORVEX_TOOL_ENV)
endif()
if(ORVEX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(ORVEX_TSAN=1)
endif()

# Lists the folders below the given roots that hold a CMakeLists.txt, outside
# any tests/ folder, in a stable order.
function(orvex_discover_areas out)
  set(found "")
  foreach(root IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${root})
      file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
           ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
      foreach(l IN LISTS lists)
        if(NOT l MATCHES "(^|/)tests/")
          get_filename_component(d ${l} DIRECTORY)
          list(APPEND found ${d})
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  # A folder whose parent is also an area is added by the parent.
  set(result "")
  foreach(d IN LISTS found)
    set(nested OFF)
    foreach(p IN LISTS found)
      if(NOT p STREQUAL d AND d MATCHES "^${p}/")
        set(nested ON)
      endif()
    endforeach()
    if(NOT nested)
      list(APPEND result ${d})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orvex_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of one area; the source root is its include root.
function(orvex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${ORVEX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# orvex_fuzzer(<target> SOURCES ... [DEPS ...] [SEEDS <folder>])
# A libFuzzer program under the address and undefined-behaviour sanitizers (-DORVEX_FUZZ=ON, clang);
# its seed folder of real files reaches the code as ORVEX_FUZZ_SEEDS (tests/fixtures/FuzzSeedArguments.h).
function(orvex_fuzzer name)
  cmake_parse_arguments(A "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(A_SEEDS)
    target_compile_definitions(${name} PRIVATE ORVEX_FUZZ_SEEDS="${A_SEEDS}")
  endif()
endfunction()

# orvex_build_paths(<target> <NAME> <path> [<NAME> <path> ...])
# Folders and files that the target's code reads at run time (fixtures, built bundles, other
# programs): each NAME becomes a macro that looks its path up in the build tree's
# orvex-build-paths.txt (tools/buildpaths/BuildPaths.h) instead of a string of the clone's
# folder, which would keep every other clone from the compiler cache. Paths may hold
# generator expressions.
function(orvex_build_paths target)
  set(args ${ARGN})
  set(lines "")
  while(args)
    list(POP_FRONT args name path)
    target_compile_definitions(${target} PRIVATE "${name}=OrvexBuildPath(\"${target}\",\"${name}\")")
    string(APPEND lines "${target} ${name}=${path}\n")
  endwhile()
  set_property(GLOBAL APPEND_STRING PROPERTY ORVEX_BUILD_PATH_LINES "${lines}")
  # Relative: the compiler finds it through the source root, and the command stays the same in every clone.
  target_compile_options(${target} PRIVATE "SHELL:-include tools/buildpaths/BuildPaths.h")
  target_link_libraries(${target} PRIVATE orvex_build_paths)
endfunction()

# Writes the paths that orvex_build_paths recorded; called once all targets are defined.
function(orvex_write_build_paths)
  get_property(lines GLOBAL PROPERTY ORVEX_BUILD_PATH_LINES)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/orvex-build-paths.txt CONTENT "${lines}")
endfunction()

# orvex_add_fuzzer_group(): the target orvex_fuzzers builds every libFuzzer program of the tree
# (those linked with -fsanitize=fuzzer), and only what they need. Called once all areas are added.
function(orvex_add_fuzzer_group)
  set(fuzzers "")
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(options ${target} LINK_OPTIONS)
      if(options MATCHES "-fsanitize=fuzzer(,|;|$)")
        list(APPEND fuzzers ${target})
      endif()
    endforeach()
  endwhile()
  add_custom_target(orvex_fuzzers)
  if(fuzzers)
    add_dependencies(orvex_fuzzers ${fuzzers})
  endif()
endfunction()

# orvex_sanitizer_suppressions(<test>)
# Outside libraries' own findings stay out of a sanitizer build's report (see the files for why).
function(orvex_sanitizer_suppressions test)
  if(ORVEX_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/asan.supp"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  endif()
  if(ORVEX_TSAN)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:print_suppressions=0")
  endif()
endfunction()

# orvex_test(<target> SOURCES ... [DEPS ...] [TIMEOUT seconds] [NO_MAIN])
# A GoogleTest program run by CTest as one test.
function(orvex_test name)
  cmake_parse_arguments(A "NO_MAIN" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${ORVEX_WARNINGS})
  if(A_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock Threads::Threads)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(A_TIMEOUT)
    # A program that needs more than the usual time starts early: on a fresh build folder
    # CTest has no timings yet, and a long run started last keeps the others' cores idle.
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} COST ${A_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
  orvex_sanitizer_suppressions(${name})
  # Once the folder has set all its properties, the test is known to the
  # suspend-policy runs (orvex_add_suspend_policy_runs).
  # (A deferred call reads its arguments when it runs: pass the values now.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _orvex_record_test [[${name}]] [[${CMAKE_CURRENT_BINARY_DIR}]])")
endfunction()

function(_orvex_record_test name dir)
  get_test_property(${name} TIMEOUT timeout)
  get_test_property(${name} COST cost)
  if(NOT cost)
    set(cost 0)
  endif()
  get_test_property(${name} ENVIRONMENT environment)
  if(NOT environment)
    set(environment "")
  endif()
  string(REPLACE ";" "\\;" environment "${environment}")
  set_property(GLOBAL APPEND PROPERTY ORVEX_RECORDED_TESTS "${name}|${dir}|${timeout}|${cost}|${environment}")
endfunction()

# Whether the target links the given library, directly or through its libraries.
function(_orvex_links_library target library out)
  get_property(known GLOBAL PROPERTY ORVEX_LINKS_${library}_${target} SET)
  if(known)
    get_property(answer GLOBAL PROPERTY ORVEX_LINKS_${library}_${target})
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  set(answer OFF)
  # Static libraries may link each other in a circle: a target being visited counts as no.
  set_property(GLOBAL PROPERTY ORVEX_LINKS_${library}_${target} OFF)
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(link STREQUAL library)
      set(answer ON)
    elseif(TARGET ${link})
      _orvex_links_library(${link} ${library} linked)
      if(linked)
        set(answer ON)
      endif()
    endif()
    if(answer)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ORVEX_LINKS_${library}_${target} ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# Every test program that starts the managed runtime runs again under each
# thread-suspend policy that the environment can name: the engine's own choice
# must hold whatever the environment says. Called once all areas are added.
function(orvex_add_suspend_policy_runs)
  get_property(tests GLOBAL PROPERTY ORVEX_RECORDED_TESTS)
  foreach(entry IN LISTS tests)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 dir)
    list(GET fields 2 timeout)
    list(GET fields 3 cost)
    list(LENGTH fields count)
    set(environment "")
    if(count GREATER 4)
      list(SUBLIST fields 4 -1 environment)
    endif()
    _orvex_links_library(${name} orvex_mono runtime)
    get_target_property(own_policy ${name} ORVEX_OWN_SUSPEND_POLICY)
    if(NOT runtime OR own_policy)
      continue()
    endif()
    foreach(policy preemptive coop hybrid)
      add_test(NAME ${name}.suspend-${policy} COMMAND ${name} WORKING_DIRECTORY ${dir})
      set(policy_environment ${environment})
      list(APPEND policy_environment MONO_THREADS_SUSPEND=${policy})
      set_tests_properties(${name}.suspend-${policy} PROPERTIES TIMEOUT ${timeout} COST ${cost}
        ENVIRONMENT "${policy_environment}")
    endforeach()
  endforeach()
endfunction()

# orvex_benchmark_program(<target> SOURCES ... [DEPS ...]): a benchmark's executable, which
# watches the engine's log from its start (bench/EngineLogWatch.cpp).
function(orvex_benchmark_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/bench/EngineLogWatch.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} orvex_utilities benchmark::benchmark Threads::Threads)
endfunction()

# orvex_benchmark(<target> SOURCES ... [DEPS ...] [SMOKE_SECONDS n]): built with the tree and run
# by hand for its figures; CTest only starts it once with its shortest repetition
# (<target>.smoke), to see that it ends within SMOKE_SECONDS (default 60: the slowest smoke run
# takes a few seconds, so a run that reaches the bound hangs), logs no engine error and prints
# its ratio's value. No timing is judged there.
function(orvex_benchmark name)
  cmake_parse_arguments(A "" "SMOKE_SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SMOKE_SECONDS)
    set(A_SMOKE_SECONDS 60)
  endif()
  orvex_benchmark_program(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  add_test(NAME ${name}.smoke
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DSECONDS=${A_SMOKE_SECONDS}
      -P ${CMAKE_SOURCE_DIR}/cmake/RunBenchmarkSmoke.cmake
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  math(EXPR ctest_bound "${A_SMOKE_SECONDS} + 30")
  set_tests_properties(${name}.smoke PROPERTIES TIMEOUT ${ctest_bound} LABELS bench_smoke ENVIRONMENT ORVEX_BENCH_SMOKE=1)
endfunction()
