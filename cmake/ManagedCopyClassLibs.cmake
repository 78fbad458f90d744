# Copies the class libraries (resolving the profile's links into the assembly cache).
foreach(lib IN LISTS LIBS)
  file(REAL_PATH ${SRC}/${lib}.dll real)
  file(COPY_FILE ${real} ${DST}/${lib}.dll ONLY_IF_DIFFERENT)
endforeach()
