# Writes the trailing padding class of an assembly.
#
# The AOT compiler of this runtime sizes a module's method table by the methods it
# compiles, but the runtime indexes the table by metadata token. Methods without
# code of their own (internal calls, generic definitions) thus push the last methods
# of an assembly out of the table, and in full-AOT mode calling them fails. The
# padding methods come last in the assembly and take those places; nothing calls them.
file(READ ${SOURCE_LIST} sources)
set(count 16)
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "InternalCall|extern |<[A-Za-z_][A-Za-z0-9_, ]*>[ ]*\\(")
  list(LENGTH lines n)
  math(EXPR count "${count} + ${n}")
endforeach()
set(text "// Generated: see cmake/ManagedAotPadding.cmake.\nnamespace OrvexAotPadding\n{\n    internal static class Padding_${NAME}\n    {\n")
foreach(i RANGE 1 ${count})
  string(APPEND text "        static void P${i}() {}\n")
endforeach()
string(APPEND text "    }\n}\n")
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
