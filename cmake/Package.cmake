# The Debian packages of the installation (`cpack` in the build tree, or
# scripts/package.sh), installed under /usr as `cmake --install` installs.
# Each install component is one package; zandor_debian_package below is the one
# place that says which, and what each package is and needs: a further package
# is one more call there, and install rules with its COMPONENT.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_PACKAGE_VENDOR "Zandor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(ZANDOR_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(ZANDOR_MAINTAINER "Zandor-Team <zandor@example.org>" CACHE STRING
  "Maintainer of the Debian packages, as Name <address>")
set(CPACK_PACKAGE_CONTACT ${ZANDOR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE zandor)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, found from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL)

# The copyright file and the Debian changelog every package carries.
set(ZANDOR_DEBIAN_META ${CMAKE_CURRENT_LIST_DIR}/debian)
configure_file(${ZANDOR_DEBIAN_META}/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND ${ZANDOR_GZIP} -9nc ${CMAKE_BINARY_DIR}/debian/changelog.Debian > ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)

# zandor_debian_package(COMPONENT NAME SECTION DESCRIPTION [PACKAGES_NEEDED deb...]
#                       [COMPONENTS_NEEDED component...])
# DESCRIPTION: the one-line summary, then the longer text, lines apart.
# PACKAGES_NEEDED: Debian packages needed beyond the libraries the programs link;
# COMPONENTS_NEEDED: our own packages needed, in the same version.
function(zandor_debian_package component name section description)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "PACKAGES_NEEDED;COMPONENTS_NEEDED")
  string(TOUPPER ${component} upper)
  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${component} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DESCRIPTION "${description}" PARENT_SCOPE)
  list(JOIN arg_PACKAGES_NEEDED ", " needed)
  set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${needed}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DEPENDS ${arg_COMPONENTS_NEEDED} PARENT_SCOPE)
  install(FILES ${ZANDOR_DEBIAN_META}/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

zandor_debian_package(convert zandor-convert utils
  "record file converter for EBCDIC host data, command line
zandor-convert converts record files between an EBCDIC host and PCs without a
window, for scripts and cron jobs: code sets through 256-byte code tables,
fixed, delimited and descriptor-word (RDW, BDW) records, parts, cross-sections,
splits, prefixes, suffixes, running numbers, field-structure scans and dBase
tables.

This package holds the command, its code tables and the generator of further
tables. The messages are in German.")

zandor_debian_package(window zandor utils
  "record file converter for EBCDIC host data, desktop program
Zandor converts record files between an EBCDIC host and PCs in a German
Qt desktop program: code tables, fixed and delimited records, a record viewer
with a column ruler, a field-structure scan of delimited files, dBase tables
and sample files, with a log of every run.

The conversion from a terminal is in the package zandor-convert."
  PACKAGES_NEEDED qt6-translations-l10n fonts-liberation
  COMPONENTS_NEEDED convert)

if(ZANDOR_PYTHON_BUILT)
  zandor_debian_package(python python3-zandor python
    "record file converter for EBCDIC host data, Python module
The Python module zandor reads host record files through COBOL copybooks
into Python values and pandas data frames, converts them as zandor-convert
does, and cuts them at record boundaries for a Dask cluster.

The messages are in German."
    PACKAGES_NEEDED python3 python3-numpy python3-pandas
    COMPONENTS_NEEDED convert)
endif()

include(CPack)
