# Places the class libraries and their AOT images in a bundle's Data/Managed folder as files
# of its own: hard links to the build tree's copies (no space taken), or copies where the two
# folders are on different file systems. A link into the build tree would break when the
# bundle is moved or the build tree is rebuilt or removed.
string(REPLACE "|" ";" LIBS "${LIBS}")
foreach(lib IN LISTS LIBS)
  foreach(f ${lib}.dll ${lib}.dll.so)
    # An earlier build's symbolic link is replaced, not followed.
    if(IS_SYMLINK ${DST}/${f})
      file(REMOVE ${DST}/${f})
    endif()
    file(CREATE_LINK ${SRC}/${f} ${DST}/${f} COPY_ON_ERROR)
  endforeach()
endforeach()
