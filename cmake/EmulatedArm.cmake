# Tests built for the device's processor (ARMv7 with NEON) with Debian's cross
# compiler and run under user-mode emulation. Only the few sources a test names
# are cross-compiled, with GoogleTest from its Debian source package; nothing
# is registered when the compiler or the emulator is missing.

find_program(ORVEX_ARM_CXX arm-linux-gnueabihf-g++)
find_program(ORVEX_QEMU_ARM qemu-arm)
set(ORVEX_GTEST_SOURCE_DIR /usr/src/googletest/googletest)

if(ORVEX_ARM_CXX AND ORVEX_QEMU_ARM AND EXISTS ${ORVEX_GTEST_SOURCE_DIR}/src/gtest-all.cc)
  set(ORVEX_EMULATED_ARM ON)
else()
  set(ORVEX_EMULATED_ARM OFF)
  message(STATUS "No ARM cross compiler or qemu-arm: the emulated ARM tests are not registered")
endif()

# -Wno-psabi: the notes on a parameter-passing change of GCC 7 concern no interface here.
set(ORVEX_ARM_FLAGS -std=c++20 -O2 -march=armv7-a -mfpu=neon -mfloat-abi=hard -Wno-psabi)

# The GoogleTest objects, cross-compiled once per build tree.
function(_orvex_arm_gtest_objects out)
  set(dir ${CMAKE_BINARY_DIR}/emulated-arm)
  set(objects ${dir}/gtest-all.o ${dir}/gtest_main.o)
  if(NOT TARGET orvex_arm_gtest)
    set(launcher ${ORVEX_CCACHE_LAUNCHER})
    add_custom_command(OUTPUT ${objects}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${launcher} ${ORVEX_ARM_CXX} ${ORVEX_ARM_FLAGS} -I${ORVEX_GTEST_SOURCE_DIR} -I${ORVEX_GTEST_SOURCE_DIR}/include
              -c ${ORVEX_GTEST_SOURCE_DIR}/src/gtest-all.cc -o ${dir}/gtest-all.o
      COMMAND ${launcher} ${ORVEX_ARM_CXX} ${ORVEX_ARM_FLAGS} -I${ORVEX_GTEST_SOURCE_DIR}/include
              -c ${ORVEX_GTEST_SOURCE_DIR}/src/gtest_main.cc -o ${dir}/gtest_main.o
      COMMENT "Cross-compiling GoogleTest for ARMv7"
      VERBATIM)
    add_custom_target(orvex_arm_gtest DEPENDS ${objects})
  endif()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# Cross-compiles each source against the engine's include root (and GoogleTest's
# headers) and links them with the extra objects into a static ARM executable;
# sets <out> to its path. IN_ALL builds it with the tree.
function(_orvex_emulated_arm_executable name out)
  cmake_parse_arguments(A "IN_ALL" "" "SOURCES;DEFINES;OBJECTS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.dir)
  set(launcher ${ORVEX_CCACHE_LAUNCHER})
  set(defines)
  foreach(define ${A_DEFINES})
    list(APPEND defines -D${define})
  endforeach()
  set(objects)
  foreach(source ${A_SOURCES})
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME_WE)
    set(object ${dir}/${stem}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${launcher} ${ORVEX_ARM_CXX} ${ORVEX_ARM_FLAGS} ${defines} -I${CMAKE_SOURCE_DIR}
              -I${ORVEX_GTEST_SOURCE_DIR}/include -MD -MF ${object}.d -c ${path} -o ${object}
      DEPENDS ${path}
      DEPFILE ${object}.d
      COMMENT "Cross-compiling ${source} for ARMv7 with NEON"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(exe ${dir}/${name})
  add_custom_command(OUTPUT ${exe}
    COMMAND ${ORVEX_ARM_CXX} ${objects} ${A_OBJECTS} -static -pthread -o ${exe}
    DEPENDS ${objects} ${A_OBJECTS}
    COMMENT "Linking ${name} for ARMv7"
    VERBATIM)
  if(A_IN_ALL)
    add_custom_target(${name} ALL DEPENDS ${exe})
  else()
    add_custom_target(${name} DEPENDS ${exe})
  endif()
  set(${out} ${exe} PARENT_SCOPE)
endfunction()

# orvex_emulated_arm_test(name SOURCES ... [DEFINES ...] [ENVIRONMENT ...])
# A GoogleTest program of these sources, registered as a test that qemu-arm runs.
function(orvex_emulated_arm_test name)
  if(NOT ORVEX_EMULATED_ARM)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEFINES;ENVIRONMENT" ${ARGN})
  _orvex_arm_gtest_objects(gtest)
  _orvex_emulated_arm_executable(${name} exe IN_ALL SOURCES ${A_SOURCES} DEFINES ${A_DEFINES} OBJECTS ${gtest})
  add_test(NAME ${name} COMMAND ${ORVEX_QEMU_ARM} ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(A_ENVIRONMENT)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${A_ENVIRONMENT})
  endif()
endfunction()

# orvex_emulated_arm_benchmark(name SOURCES ...)
# A program of these sources, built and run under qemu-arm by hand through the
# target run_<name> (not built with the tree).
function(orvex_emulated_arm_benchmark name)
  if(NOT ORVEX_EMULATED_ARM)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  _orvex_emulated_arm_executable(${name} exe SOURCES ${A_SOURCES})
  add_custom_target(run_${name} COMMAND ${ORVEX_QEMU_ARM} ${exe} DEPENDS ${name} USES_TERMINAL VERBATIM)
endfunction()
