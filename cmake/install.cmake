# make install and make deb: the program in bin, the exact stage beside it in lib/wurzelix (which
# the program opens by its full path, worked out from its own file, so the tree can move as a
# whole), the manual page. Nothing installed has a run path.
include(GNUInstallDirs)

# Fixed rather than CMAKE_INSTALL_LIBDIR: the program looks for it there, and the stage is private.
set(WURZELIX_INSTALL_STAGE_DIR lib/wurzelix)

# The folders the install makes are 755 whatever the umask: made first, by the script below (the
# install's own would follow the umask). The files get their modes from the rules: 755 for the
# program, 644 for the stage and the data.
install(CODE "set(WURZELIX_INSTALL_FOLDERS bin ${WURZELIX_INSTALL_STAGE_DIR} ${CMAKE_INSTALL_MANDIR}/man1 \
${CMAKE_INSTALL_DATAROOTDIR}/doc/wurzelix)")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install-folders.cmake)

# bin, one level below the prefix: the program finds the stage at ../lib/wurzelix from there.
install(TARGETS wurzelix RUNTIME DESTINATION bin)
install(TARGETS wurzelix-exact LIBRARY DESTINATION ${WURZELIX_INSTALL_STAGE_DIR})

# The manual page and the changelog compressed as Debian wants them (gzip -9n: no name, no time,
# so the same page gives the same bytes), built with the program; the copyright file in Debian's
# machine-readable form.
set(WURZELIX_COMPRESSED_MAN ${CMAKE_BINARY_DIR}/wurzelix.1.gz)
set(WURZELIX_COMPRESSED_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${WURZELIX_COMPRESSED_MAN}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/man/wurzelix.1 > ${WURZELIX_COMPRESSED_MAN}
  COMMAND chmod 644 ${WURZELIX_COMPRESSED_MAN}
  DEPENDS ${CMAKE_SOURCE_DIR}/man/wurzelix.1 VERBATIM)
add_custom_command(OUTPUT ${WURZELIX_COMPRESSED_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${WURZELIX_COMPRESSED_CHANGELOG}
  COMMAND chmod 644 ${WURZELIX_COMPRESSED_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(wurzelix-docs DEPENDS ${WURZELIX_COMPRESSED_MAN} ${WURZELIX_COMPRESSED_CHANGELOG})
add_dependencies(wurzelix wurzelix-docs)
install(FILES ${WURZELIX_COMPRESSED_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${WURZELIX_COMPRESSED_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/wurzelix)

# The Debian package: dpkg-shlibdeps names the run-time packages the program and the stage link
# (libc, libstdc++, FLINT, Arb) from the build machine's own libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wurzelix)
set(CPACK_PACKAGE_VENDOR "Wurzelix developers")
set(CPACK_PACKAGE_CONTACT "Wurzelix developers <maintainers@users.noreply.c-seed-102d6705.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "all roots of a real polynomial of degree 2 to 10, full-screen")
# Lines of the long description at most 80 characters, as Debian's tools want them.
set(CPACK_PACKAGE_DESCRIPTION
  "Wurzelix finds all roots, real and complex, of a polynomial of degree 2 to\n\
10 with real coefficients, with Bairstow's iteration checked against\n\
certified roots from FLINT and Arb. It runs full-screen in a terminal of\n\
80 x 50 characters, in German, or through a pipe.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-finish.cmake)
set(CPACK_WURZELIX_LINTIAN_OVERRIDES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides)
include(CPack)
