# Movies written at build time by the movie writer (tools/moviewriter).
set(ORVEX_MOVIE_NAMES ${CMAKE_SOURCE_DIR}/tools/moviewriter/format-names.txt)

# orvex_write_movie(<target> DESCRIPTION <file> OUTPUT <folder> NAME <movie name> [VERSION <n>])
# Writes the movie of a description at build time.
function(orvex_write_movie target)
  cmake_parse_arguments(A "" "DESCRIPTION;OUTPUT;NAME;VERSION" "" ${ARGN})
  set(movie ${A_OUTPUT}/${A_NAME}.bytes)
  set(version "")
  if(DEFINED A_VERSION)
    set(version --version ${A_VERSION})
  endif()
  add_custom_command(OUTPUT ${movie}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUTPUT}
    COMMAND orvex-moviewriter ${A_DESCRIPTION} ${A_OUTPUT} ${version}
    DEPENDS orvex-moviewriter ${A_DESCRIPTION} ${ORVEX_MOVIE_NAMES}
    COMMENT "Writing the movie ${A_NAME}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${movie})
endfunction()
