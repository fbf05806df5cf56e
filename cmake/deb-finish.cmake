# Run by CPack after it has built the Debian package, which is then built again from its own files
# with two changes. CPack adds ldconfig calls to postinst and postrm for every library below
# /usr/lib; the exact stage lies in /usr/lib/wurzelix, on no search path of the loader, so the calls
# serve nothing and go. And the package gets its lintian overrides (packaging/lintian-overrides,
# each with its reason), listed in its md5sums. Its folders are 755 whatever the umask.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  # CPack makes the folder of the prefix itself, under the umask: every folder 755.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  set(overrides "${tree}/usr/share/lintian/overrides")
  foreach(folder "${tree}/usr/share/lintian" "${overrides}")
    file(MAKE_DIRECTORY "${folder}")
    file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
  endforeach()
  file(COPY_FILE "${CPACK_WURZELIX_LINTIAN_OVERRIDES}" "${overrides}/wurzelix")
  file(CHMOD "${overrides}/wurzelix" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # md5sums lists every file.
  file(MD5 "${overrides}/wurzelix" sum)
  file(STRINGS "${tree}/DEBIAN/md5sums" sums)
  list(APPEND sums "${sum}  usr/share/lintian/overrides/wurzelix")
  list(JOIN sums "\n" sums)
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}\n")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
