# Run by the install before anything is copied: every folder missing on the way to what is
# installed is made here, one at a time from the top, and given 755 whatever the umask (077 would
# keep every other user out, 002 leave it writable by the group). Folders already there keep their
# mode. WURZELIX_INSTALL_FOLDERS: the folders below the prefix that the install fills.
foreach(folder IN LISTS WURZELIX_INSTALL_FOLDERS)
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
  string(REPLACE "/" ";" parts "${target}")
  if(target MATCHES "^/")
    set(path "")
  else()
    set(path ".")
  endif()
  foreach(part IN LISTS parts)
    if(part STREQUAL "" OR part STREQUAL ".")
      continue()
    endif()
    set(path "${path}/${part}")
    if(NOT EXISTS "${path}")
      file(MAKE_DIRECTORY "${path}")
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endforeach()
