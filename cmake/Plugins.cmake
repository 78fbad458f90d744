# Links the game's native entry points whole into an executable and exports them, so that
# platform invoke of the internal library finds them by name.
function(orvex_link_plugins target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,orvex_plugins>")
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()
