# Test suites of the game's scripts and the widget kit: C# cases run ahead of time in the
# engine by a GoogleTest host.
#
#   orvex_game_test(<target> ASSEMBLY <AssemblyName> NAMESPACE <namespace>
#                   FIXTURES <.cs files> SOURCES <.cpp files> [DEPS <libraries>] [MORE_CLASSES <function>])
#       compiles the fixtures into <AssemblyName>.dll over the game's assemblies, fills a
#       bundle with them, registers the AOT modules in the player's order and builds the
#       test program from SOURCES and the shared main.
include(${CMAKE_SOURCE_DIR}/cmake/Managed.cmake)

function(orvex_game_test target)
  cmake_parse_arguments(A "" "ASSEMBLY;NAMESPACE;MORE_CLASSES" "FIXTURES;SOURCES;DEPS" ${ARGN})
  set(bundle ${CMAKE_CURRENT_BINARY_DIR}/${target}_bundle)
  orvex_csharp_assembly(${target}_scripts NAME ${A_ASSEMBLY} SOURCES ${A_FIXTURES}
    REFERENCES orvex_game_scripts orvex_game_firstpass orvex_swf_player orvex_engine_api)
  orvex_managed_data(${target}_data DIR ${bundle}/Data/Managed
    ASSEMBLIES orvex_engine_api orvex_game_firstpass orvex_game_scripts orvex_swf_player ${target}_scripts
    CLASSLIBS)
  orvex_aot_module(${target}_scripts_aot ASSEMBLY ${target}_scripts)
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" fn "Register_${target}_AotModules")
  orvex_aot_registration(${target}_aot_modules FUNCTION ${fn}
    MODULES ${target}_scripts_aot orvex_game_firstpass_aot orvex_game_scripts_aot orvex_swf_player_aot
      orvex_engine_api_aot)
  orvex_test(${target}
    SOURCES ${A_SOURCES} ${CMAKE_SOURCE_DIR}/managed/game/tests/GameTestMain.cpp
    DEPS orvex_game_test_runtime ${target}_aot_modules ${A_DEPS}
    NO_MAIN)
  add_dependencies(${target} ${target}_data)
  target_compile_definitions(${target} PRIVATE ORVEX_GAME_TEST_ASSEMBLY="${A_ASSEMBLY}" ORVEX_GAME_TEST_NAMESPACE="${A_NAMESPACE}" ORVEX_GAME_TEST_REGISTER=${fn})
  orvex_build_paths(${target} ORVEX_GAME_TEST_BUNDLE ${bundle})
  if(A_MORE_CLASSES)
    target_compile_definitions(${target} PRIVATE ORVEX_GAME_TEST_MORE_CLASSES=${A_MORE_CLASSES})
  endif()
  if(ORVEX_SANITIZE)
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=0:suppressions=${CMAKE_SOURCE_DIR}/cmake/asan.supp")
  endif()
endfunction()
