# make install and make deb: the program in bin, the exact stage beside it in lib/wurzelix (which
# the program opens by its full path, worked out from its own file, so the tree can move as a
# whole), the manual page. Nothing installed has a run path.
include(GNUInstallDirs)

# Fixed rather than CMAKE_INSTALL_LIBDIR: the program looks for it there, and the stage is private.
set(WURZELIX_INSTALL_STAGE_DIR lib/wurzelix)

# bin, one level below the prefix: the program finds the stage at ../lib/wurzelix from there.
install(TARGETS wurzelix RUNTIME DESTINATION bin)
install(TARGETS wurzelix-exact LIBRARY DESTINATION ${WURZELIX_INSTALL_STAGE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/man/wurzelix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: dpkg-shlibdeps names the run-time packages the program and the stage link
# (libc, libstdc++, FLINT, Arb) from the build machine's own libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wurzelix)
set(CPACK_PACKAGE_VENDOR "Wurzelix developers")
set(CPACK_PACKAGE_CONTACT "Wurzelix developers <maintainers@users.noreply.c-seed-102d6705.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "all roots of a real polynomial of degree 2 to 10, full-screen")
set(CPACK_PACKAGE_DESCRIPTION
  "Wurzelix finds all roots, real and complex, of a polynomial of degree 2 to 10 with real\n\
coefficients, with Bairstow's iteration checked against certified roots from FLINT and Arb.\n\
It runs full-screen in a terminal of 80 x 50 characters, in German, or through a pipe.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
