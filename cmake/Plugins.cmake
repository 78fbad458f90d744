# Links the game's native entry points whole into an executable and exports them, so that
# platform invoke of the internal library finds them by name. Only the entry points of the
# table the shell registers are exported: every symbol exported is resident in the process.
file(STRINGS ${CMAKE_SOURCE_DIR}/plugins/GameEntryPoints.cpp orvex_plugin_entry_lines REGEX "^    { \"[A-Za-z0-9_]+\", ")
set(ORVEX_PLUGIN_ENTRY_POINTS "")
foreach(line IN LISTS orvex_plugin_entry_lines)
  string(REGEX REPLACE "^    { \"([A-Za-z0-9_]+)\".*" "\\1" name "${line}")
  list(APPEND ORVEX_PLUGIN_ENTRY_POINTS ${name})
endforeach()
# Beside them, the host's reader of the bundle's files (plugins/BundleFilePlugin.cpp).
list(APPEND ORVEX_PLUGIN_ENTRY_POINTS readRegularFile_)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/plugins/GameEntryPoints.cpp)

# orvex_export_entry_points(<target> <names>): platform invoke of the internal library finds them.
function(orvex_export_entry_points target)
  foreach(name IN LISTS ARGN)
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=${name}")
  endforeach()
endfunction()

function(orvex_link_plugins target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,orvex_plugins>")
  orvex_export_entry_points(${target} ${ORVEX_PLUGIN_ENTRY_POINTS})
endfunction()
