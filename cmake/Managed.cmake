# C# assemblies: compilation with mcs, full ahead-of-time compilation and the
# Data/Managed folder of a bundle.
#
#   orvex_csharp_assembly(<target> NAME <AssemblyName> SOURCES ... [REFERENCES <assembly targets>]
#                         [SYSTEM_REFERENCES System System.Core ...] [UNSAFE])
#       compiles <AssemblyName>.dll into ${ORVEX_MANAGED_DIR}.
#   orvex_aot_module(<target> ASSEMBLY <assembly target>)
#       static library holding the full-AOT code of the assembly; it defines the
#       symbol named by the target property ORVEX_AOT_SYMBOL (mono_aot_module_<name>_info)
#       and the digest of the assembly file, named by ORVEX_AOT_DIGEST_SYMBOL.
#   orvex_aot_registration(<target> FUNCTION <C++ function name> MODULES <aot targets in order>)
#       static library with `void <function>()` that registers the modules in that order, after
#       the digests of the class libraries and their AOT images (orvex_classlib_digests).
#   orvex_managed_data(<target> DIR <folder> ASSEMBLIES <assembly targets> [CLASSLIBS])
#       fills a Data/Managed folder with the assemblies, the runtime's configuration file and,
#       with CLASSLIBS, the class libraries and their AOT images (hard links to the tree's
#       copies, or copies across file systems: the folder stands alone).
#   orvex_assembly_companion(<assembly target> <aot target> COMPANION <assembly target> <aot target>)
#       an assembly that the first one's code loads by name when it needs it: it goes into
#       every Data/Managed folder and every registration that holds the first one.
#
# The class libraries are copied from the system profile into ${ORVEX_CLASSLIB_DIR} and
# AOT-compiled there once per build tree (target orvex_classlibs).

# Included from every folder that builds C#: the settings below are per folder scope.

find_program(ORVEX_MCS mcs REQUIRED)
find_program(ORVEX_MONO mono REQUIRED)

set(ORVEX_MONO_PROFILE_DIR /usr/lib/mono/4.5 CACHE PATH "Class libraries the assemblies are built against")
set(ORVEX_MANAGED_DIR ${CMAKE_BINARY_DIR}/managed)
set(ORVEX_CLASSLIB_DIR ${CMAKE_BINARY_DIR}/managed/classlibs)
set(ORVEX_CLASSLIBS mscorlib System System.Core System.Xml System.Configuration System.EnterpriseServices Mono.Security
  System.Numerics System.Security)

# Every optimization the AOT compiler has (bounds-check removal, SSA, scheduling) but tail
# calls, which would drop callers from the stack traces that errors log.
set(ORVEX_AOT_OPTIMIZATIONS all,-tailc)

# Stamp listing the class libraries' AOT images; depend on it (and on the target).
set(ORVEX_CLASSLIB_STAMP ${ORVEX_CLASSLIB_DIR}/classlibs.stamp)

# Compiled assemblies and their AOT output are kept outside the build folder, keyed by
# the tools' versions, the options and the bytes of every input (cmake/CachedStep.cmake),
# so that every clone reuses them. An empty folder turns the cache off.
if(DEFINED ENV{ORVEX_CACHE_DIR})
  set(orvex_default_cache $ENV{ORVEX_CACHE_DIR})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(orvex_default_cache $ENV{XDG_CACHE_HOME}/orvex)
else()
  set(orvex_default_cache $ENV{HOME}/.cache/orvex)
endif()
set(ORVEX_BUILD_CACHE_DIR ${orvex_default_cache} CACHE PATH "Cache of compiled assemblies and AOT output")
get_property(ORVEX_MANAGED_TOOLS GLOBAL PROPERTY ORVEX_MANAGED_TOOLS)
if(NOT ORVEX_MANAGED_TOOLS)
  execute_process(COMMAND ${ORVEX_MONO} --version OUTPUT_VARIABLE mono_version)
  execute_process(COMMAND ${ORVEX_MCS} --version OUTPUT_VARIABLE mcs_version)
  string(REGEX REPLACE "\n.*" "" mono_version "${mono_version}")
  string(STRIP "${mono_version} / ${mcs_version}" ORVEX_MANAGED_TOOLS)
  set_property(GLOBAL PROPERTY ORVEX_MANAGED_TOOLS "${ORVEX_MANAGED_TOOLS}")
endif()

# orvex_cached_step(<output variable: the command> KEY <text> KEY_FILES <files> OUTPUTS <files>
#                   LOG <file> COMMAND <command> [WORKING_DIRECTORY <folder>])
function(orvex_cached_step out)
  cmake_parse_arguments(A "" "KEY;LOG;WORKING_DIRECTORY" "KEY_FILES;OUTPUTS;COMMAND" ${ARGN})
  # The command is handed on as a list itself: its list arguments travel joined by "|".
  foreach(v KEY KEY_FILES OUTPUTS COMMAND)
    list(JOIN A_${v} "|" ${v})
  endforeach()
  set(cmd ${CMAKE_COMMAND} -DCACHE_DIR=${ORVEX_BUILD_CACHE_DIR} "-DKEY=${ORVEX_MANAGED_TOOLS} ${KEY}"
      "-DKEY_FILES=${KEY_FILES}" "-DOUTPUTS=${OUTPUTS}" -DLOG=${A_LOG} "-DCOMMAND=${COMMAND}")
  if(A_WORKING_DIRECTORY)
    list(APPEND cmd -DWORKING_DIRECTORY=${A_WORKING_DIRECTORY})
  endif()
  list(APPEND cmd -P ${CMAKE_SOURCE_DIR}/cmake/CachedStep.cmake)
  set(${out} ${cmd} PARENT_SCOPE)
endfunction()

function(_orvex_define_classlibs)
  if(TARGET orvex_classlibs)
    return()
  endif()
  set(images "")
  set(copied "")
  foreach(lib IN LISTS ORVEX_CLASSLIBS)
    list(APPEND copied ${ORVEX_CLASSLIB_DIR}/${lib}.dll)
  endforeach()
  add_custom_command(
    OUTPUT ${copied}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVEX_CLASSLIB_DIR}
    COMMAND ${CMAKE_COMMAND} -DSRC=${ORVEX_MONO_PROFILE_DIR} -DDST=${ORVEX_CLASSLIB_DIR}
            "-DLIBS=${ORVEX_CLASSLIBS}" -P ${CMAKE_SOURCE_DIR}/cmake/ManagedCopyClassLibs.cmake
    COMMENT "Copying class libraries"
    VERBATIM)
  foreach(lib IN LISTS ORVEX_CLASSLIBS)
    set(so ${ORVEX_CLASSLIB_DIR}/${lib}.dll.so)
    orvex_cached_step(aot KEY "classlib -O=${ORVEX_AOT_OPTIMIZATIONS} --aot=full ${lib}" KEY_FILES ${copied} OUTPUTS ${so} LOG ${so}.log
      WORKING_DIRECTORY ${ORVEX_CLASSLIB_DIR}
      COMMAND ${CMAKE_COMMAND} -E env MONO_PATH=${ORVEX_CLASSLIB_DIR}
              ${ORVEX_MONO} -O=${ORVEX_AOT_OPTIMIZATIONS} --aot=full,outfile=${so} ${ORVEX_CLASSLIB_DIR}/${lib}.dll)
    add_custom_command(
      OUTPUT ${so}
      COMMAND ${aot}
      DEPENDS ${copied}
      WORKING_DIRECTORY ${ORVEX_CLASSLIB_DIR}
      COMMENT "AOT-compiling ${lib}"
      VERBATIM)
    list(APPEND images ${so})
  endforeach()
  add_custom_command(
    OUTPUT ${ORVEX_CLASSLIB_STAMP}
    COMMAND ${CMAKE_COMMAND} -E touch ${ORVEX_CLASSLIB_STAMP}
    DEPENDS ${images}
    VERBATIM)
  add_custom_target(orvex_classlibs DEPENDS ${ORVEX_CLASSLIB_STAMP})
  # Their digests, registered by every registration of modules: the start-up refuses a copy
  # whose bytes differ before the runtime loads it.
  set(digests ${ORVEX_MANAGED_DIR}/aot/classlib-digests.cpp)
  add_custom_command(
    OUTPUT ${digests}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVEX_MANAGED_DIR}/aot
    COMMAND ${ORVEX_TOOL_ENV} $<TARGET_FILE:orvex-assembly-digest> --built-files ${digests} OrvexRegisterBuiltClassLibraries
            ${copied} ${images}
    DEPENDS orvex-assembly-digest ${copied} ${images}
    COMMENT "Recording the digests of the class libraries"
    VERBATIM)
  add_library(orvex_classlib_digests STATIC ${digests})
  target_include_directories(orvex_classlib_digests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvex_classlib_digests PUBLIC orvex_mono)
endfunction()

# The C# sources under each folder, without those of its test and fuzz folders. Paths are
# matched below the folder, so that a checkout inside a folder named "tests" or "fuzz" keeps them.
function(orvex_script_sources out)
  set(sources)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*.cs)
    list(FILTER found EXCLUDE REGEX "(^|/)(tests|fuzz)/")
    list(TRANSFORM found PREPEND ${folder}/)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(orvex_csharp_assembly target)
  cmake_parse_arguments(A "UNSAFE" "NAME" "SOURCES;REFERENCES;SYSTEM_REFERENCES" ${ARGN})
  if(NOT A_NAME)
    message(FATAL_ERROR "orvex_csharp_assembly(${target}): NAME is required")
  endif()
  set(out ${ORVEX_MANAGED_DIR}/${A_NAME}.dll)
  set(refs -r:${ORVEX_MONO_PROFILE_DIR}/mscorlib.dll)
  foreach(r IN LISTS A_SYSTEM_REFERENCES)
    list(APPEND refs -r:${ORVEX_MONO_PROFILE_DIR}/${r}.dll)
  endforeach()
  set(deps "")
  # Targets may be defined in folders configured later: read them at generate time.
  foreach(r IN LISTS A_REFERENCES)
    list(APPEND refs -r:$<TARGET_PROPERTY:${r},ORVEX_ASSEMBLY_FILE>)
    list(APPEND deps ${r} $<TARGET_PROPERTY:${r},ORVEX_ASSEMBLY_FILE>)
  endforeach()
  set(srcs "")
  foreach(s IN LISTS A_SOURCES)
    get_filename_component(abs ${s} ABSOLUTE)
    list(APPEND srcs ${abs})
  endforeach()
  # The padding class must be the last source: see ManagedAotPadding.cmake.
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" mangled ${A_NAME})
  set(source_list ${CMAKE_CURRENT_BINARY_DIR}/${target}.sources)
  set(padding ${CMAKE_CURRENT_BINARY_DIR}/${target}_AotPadding.cs)
  file(WRITE ${source_list} "${srcs}")
  add_custom_command(
    OUTPUT ${padding}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_LIST=${source_list} -DOUTPUT=${padding} -DNAME=${mangled}
            -P ${CMAKE_SOURCE_DIR}/cmake/ManagedAotPadding.cmake
    DEPENDS ${srcs} ${CMAKE_SOURCE_DIR}/cmake/ManagedAotPadding.cmake
    VERBATIM)
  list(APPEND srcs ${padding})
  set(flags -noconfig -nostdlib -target:library -optimize+ -debug- -nowarn:169,414,649 -warnaserror-)
  if(A_UNSAFE)
    list(APPEND flags -unsafe)
  endif()
  set(ref_files ${ORVEX_MONO_PROFILE_DIR}/mscorlib.dll)
  foreach(r IN LISTS A_SYSTEM_REFERENCES)
    list(APPEND ref_files ${ORVEX_MONO_PROFILE_DIR}/${r}.dll)
  endforeach()
  foreach(r IN LISTS A_REFERENCES)
    list(APPEND ref_files $<TARGET_PROPERTY:${r},ORVEX_ASSEMBLY_FILE>)
  endforeach()
  orvex_cached_step(compile KEY "mcs ${flags} ${A_NAME}" KEY_FILES ${srcs} ${ref_files} OUTPUTS ${out}
    LOG ${CMAKE_CURRENT_BINARY_DIR}/${target}.mcs.log
    COMMAND ${ORVEX_MCS} ${flags} ${refs} -out:${out} ${srcs})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVEX_MANAGED_DIR}
    COMMAND ${compile}
    DEPENDS ${srcs} ${deps}
    COMMENT "Compiling C# assembly ${A_NAME}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
  set_target_properties(${target} PROPERTIES ORVEX_ASSEMBLY_FILE ${out} ORVEX_ASSEMBLY_NAME ${A_NAME}
                        ORVEX_ASSEMBLY_REFERENCES "${A_REFERENCES}")
endfunction()

function(orvex_aot_module target)
  cmake_parse_arguments(A "" "ASSEMBLY" "" ${ARGN})
  get_target_property(dll ${A_ASSEMBLY} ORVEX_ASSEMBLY_FILE)
  get_target_property(name ${A_ASSEMBLY} ORVEX_ASSEMBLY_NAME)
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" mangled ${name})
  set(asm ${ORVEX_MANAGED_DIR}/aot/${name}.s)
  # The module is bound to the class libraries' AOT images it was compiled against:
  # compile against the build tree's copies, the ones that run.
  _orvex_define_classlibs()
  set(classlib_images "")
  foreach(lib IN LISTS ORVEX_CLASSLIBS)
    list(APPEND classlib_images ${ORVEX_CLASSLIB_DIR}/${lib}.dll.so)
  endforeach()
  get_target_property(references ${A_ASSEMBLY} ORVEX_ASSEMBLY_REFERENCES)
  set(reference_files "")
  foreach(r IN LISTS references)
    if(NOT r)
      continue()
    endif()
    list(APPEND reference_files $<TARGET_PROPERTY:${r},ORVEX_ASSEMBLY_FILE>)
  endforeach()
  orvex_cached_step(aot KEY "module -O=${ORVEX_AOT_OPTIMIZATIONS} --aot=full,static,asmonly ${name}"
    KEY_FILES ${dll} ${reference_files} ${classlib_images} OUTPUTS ${asm} LOG ${asm}.log
    COMMAND ${CMAKE_COMMAND} -E env "MONO_PATH=${ORVEX_CLASSLIB_DIR}:${ORVEX_MANAGED_DIR}"
            ${ORVEX_MONO} -O=${ORVEX_AOT_OPTIMIZATIONS} --aot=full,static,asmonly,outfile=${asm} ${dll})
  add_custom_command(
    OUTPUT ${asm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVEX_MANAGED_DIR}/aot
    COMMAND ${aot}
    DEPENDS ${A_ASSEMBLY} ${dll} orvex_classlibs ${ORVEX_CLASSLIB_STAMP}
    COMMENT "AOT-compiling ${name}"
    VERBATIM)
  set_source_files_properties(${asm} PROPERTIES GENERATED TRUE LANGUAGE ASM)
  # The digest of the file the module was compiled from, linked beside the module: the start-up
  # refuses an assembly of the same build identity whose bytes differ from it.
  set(digest ${ORVEX_MANAGED_DIR}/aot/${name}.digest.cpp)
  set(digest_symbol orvex_assembly_digest_${mangled})
  add_custom_command(
    OUTPUT ${digest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVEX_MANAGED_DIR}/aot
    COMMAND ${ORVEX_TOOL_ENV} $<TARGET_FILE:orvex-assembly-digest> ${dll} ${digest} ${digest_symbol}
    DEPENDS orvex-assembly-digest ${A_ASSEMBLY} ${dll}
    COMMENT "Recording the digest of ${name}"
    VERBATIM)
  add_library(${target} STATIC ${asm} ${digest})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  add_dependencies(${target} ${A_ASSEMBLY})
  set_target_properties(${target} PROPERTIES ORVEX_AOT_SYMBOL mono_aot_module_${mangled}_info ORVEX_AOT_ASSEMBLY ${name}
    ORVEX_AOT_DIGEST_SYMBOL ${digest_symbol})
endfunction()

function(orvex_aot_registration target)
  cmake_parse_arguments(A "" "FUNCTION" "MODULES" ${ARGN})
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(text "// Generated: registers the ahead-of-time compiled modules in link order.\n")
  string(APPEND text "#include \"Runtime/Mono/AotModules.h\"\nvoid OrvexRegisterBuiltClassLibraries();\n")
  # The modules are compiled against the class libraries' images: those files are checked too.
  set(calls "    OrvexRegisterBuiltClassLibraries();\n")
  set(companions "")
  foreach(m IN LISTS A_MODULES)
    set(sym $<TARGET_PROPERTY:${m},ORVEX_AOT_SYMBOL>)
    set(digest $<TARGET_PROPERTY:${m},ORVEX_AOT_DIGEST_SYMBOL>)
    set(assembly $<TARGET_PROPERTY:${m},ORVEX_AOT_ASSEMBLY>)
    string(APPEND text "extern \"C\" void* ${sym};\nextern \"C\" const AssemblyDigest ${digest};\n")
    string(APPEND calls "    OrvexRegisterAotModule(static_cast<void**>(${sym}), \"${assembly}\", &${digest});\n")
    # Targets may be defined in folders configured later: their companions are read at generate time.
    string(APPEND text "$<TARGET_PROPERTY:${m},ORVEX_AOT_COMPANION_DECLARATIONS>")
    string(APPEND calls "$<TARGET_PROPERTY:${m},ORVEX_AOT_COMPANION_CALLS>")
    list(APPEND companions $<TARGET_PROPERTY:${m},ORVEX_AOT_COMPANIONS>)
  endforeach()
  string(APPEND text "void ${A_FUNCTION}()\n{\n${calls}}\n")
  file(GENERATE OUTPUT ${src} CONTENT "${text}")
  add_library(${target} STATIC ${src})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  _orvex_define_classlibs()
  target_link_libraries(${target} PUBLIC ${A_MODULES} ${companions} orvex_classlib_digests orvex_mono)
endfunction()

function(orvex_assembly_companion assembly aot)
  cmake_parse_arguments(A "" "" "COMPANION" ${ARGN})
  list(GET A_COMPANION 0 companion)
  list(GET A_COMPANION 1 companion_aot)
  get_target_property(file ${companion} ORVEX_ASSEMBLY_FILE)
  get_target_property(sym ${companion_aot} ORVEX_AOT_SYMBOL)
  get_target_property(digest ${companion_aot} ORVEX_AOT_DIGEST_SYMBOL)
  get_target_property(name ${companion_aot} ORVEX_AOT_ASSEMBLY)
  get_target_property(user ${aot} ORVEX_AOT_ASSEMBLY)
  set_property(TARGET ${assembly} APPEND PROPERTY ORVEX_ASSEMBLY_COMPANION_FILES ${file})
  set_property(TARGET ${aot} APPEND PROPERTY ORVEX_AOT_COMPANIONS ${companion_aot})
  set_property(TARGET ${aot} APPEND_STRING PROPERTY ORVEX_AOT_COMPANION_DECLARATIONS
    "extern \"C\" void* ${sym};\nextern \"C\" const AssemblyDigest ${digest};\n")
  # The start-up's check of assemblies checks a companion with the assembly that loads it.
  set_property(TARGET ${aot} APPEND_STRING PROPERTY ORVEX_AOT_COMPANION_CALLS
    "    OrvexRegisterAotModule(static_cast<void**>(${sym}), \"${name}\", &${digest});\n    OrvexRegisterAotCompanion(\"${user}\", \"${name}\");\n")
endfunction()

function(orvex_managed_data target)
  cmake_parse_arguments(A "CLASSLIBS" "DIR" "ASSEMBLIES" ${ARGN})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  # The runtime reads its configuration from the same folder: the class libraries'
  # native helpers are mapped to the system's library there.
  set(cmds COMMAND ${CMAKE_COMMAND} -E make_directory ${A_DIR}/mono
           COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/cmake/ManagedRuntimeConfig.xml ${A_DIR}/mono/config)
  set(deps "")
  foreach(a IN LISTS A_ASSEMBLIES)
    set(f $<TARGET_PROPERTY:${a},ORVEX_ASSEMBLY_FILE>)
    set(companions $<TARGET_PROPERTY:${a},ORVEX_ASSEMBLY_COMPANION_FILES>)
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${companions} ${A_DIR}/)
    list(APPEND deps ${a} ${f} ${companions})
  endforeach()
  if(A_CLASSLIBS)
    _orvex_define_classlibs()
    # Joined by "|": the command list would split a list argument into several.
    list(JOIN ORVEX_CLASSLIBS "|" libs)
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -DSRC=${ORVEX_CLASSLIB_DIR} -DDST=${A_DIR} "-DLIBS=${libs}"
         -P ${CMAKE_SOURCE_DIR}/cmake/ManagedPlaceClassLibs.cmake)
    list(APPEND deps orvex_classlibs ${ORVEX_CLASSLIB_STAMP})
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    ${cmds}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${deps} ${CMAKE_SOURCE_DIR}/cmake/ManagedRuntimeConfig.xml ${CMAKE_SOURCE_DIR}/cmake/ManagedPlaceClassLibs.cmake
    COMMENT "Filling ${A_DIR}"
    VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()
