# A Debian package of the installation (`cpack -G DEB` in the build tree, or
# scripts/package.sh): both programs, the data, the desktop entry, the icon
# and the manual page under /usr, installed as `cmake --install` installs.
set(CPACK_PACKAGE_NAME zandor)
set(CPACK_PACKAGE_VENDOR "Zandor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Record-oriented data file converter (EBCDIC, ASCII, ANSI, dBase)")
set(CPACK_PACKAGE_CONTACT "Zandor <zandor@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link, found from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program needs at run time that no library link shows: the German
# button texts and the faces the windows name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-liberation")
set(CPACK_STRIP_FILES OFF)
include(CPack)
