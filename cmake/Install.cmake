# Installing like a desktop program (`cmake --install build`, prefix /usr/local
# unless --prefix says otherwise):
#   bin/zandor                          the launcher people start
#   bin/zandor-convert                  the conversion from a terminal
#   share/man/man1/*.1.gz               the manual pages of both and of make_code_tables
#   libexec/zandor/zandor               the program itself
#   share/zandor/                       the data: code tables, hexlog.ini, the help file, sounds, pictures
#   share/applications/zandor.desktop   the desktop entry, which starts the launcher
#   share/icons/hicolor/128x128/apps/zandor.png
# The launcher starts the program in the person's own start directory,
# $XDG_DATA_HOME/zandor, which it fills from share/zandor with what is missing
# there, so that a table the person has replaced stays as it is.
#
# Every rule names its component, the package it goes into (cmake/Package.cmake):
#   convert   the command line and what it reads: code tables, hexlog.ini, its tools
#   window    the window program and what only it uses
#   python    the Python package zandor (python/CMakeLists.txt)
include(GNUInstallDirs)

set(ZANDOR_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zandor)
set(ZANDOR_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/zandor)

install(TARGETS zandor RUNTIME DESTINATION ${ZANDOR_PROGRAM_DIR} COMPONENT window)
# The converter needs no start directory of its own: it finds the tables in
# share/zandor from where it lies.
install(TARGETS zandor-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT convert)

# Manual pages are installed compressed, as man reads them and Debian wants them
# (-n: no name or time in the header, so the same page gives the same bytes).
find_program(ZANDOR_GZIP gzip REQUIRED)
function(zandor_man_page page component)
  set(source ${PROJECT_SOURCE_DIR}/doc/${page})
  set(compressed ${CMAKE_BINARY_DIR}/doc/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${ZANDOR_GZIP} -9nc ${source} > ${compressed}
    DEPENDS ${source} VERBATIM)
  string(MAKE_C_IDENTIFIER "man_${page}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
zandor_man_page(zandor-convert.1 convert)
zandor_man_page(zandor.1 window)
zandor_man_page(make_code_tables.1 convert)

file(GLOB zandor_convert_data CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.con ${PROJECT_SOURCE_DIR}/data/*.ini)
install(FILES ${zandor_convert_data} DESTINATION ${ZANDOR_SHARE_DIR} COMPONENT convert)
file(GLOB zandor_window_data CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/data/*.hlp ${PROJECT_SOURCE_DIR}/data/*.wav ${PROJECT_SOURCE_DIR}/data/*.png)
install(FILES ${zandor_window_data} DESTINATION ${ZANDOR_SHARE_DIR} COMPONENT window)
install(FILES ${PROJECT_SOURCE_DIR}/data/zandor.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps COMPONENT window)

# The launcher finds the program and the data from where it lies, so the
# installed tree works under any prefix.
file(RELATIVE_PATH ZANDOR_PROGRAM_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ZANDOR_PROGRAM_DIR}/zandor)
file(RELATIVE_PATH ZANDOR_DATA_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ZANDOR_SHARE_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/zandor-launcher.sh.in ${CMAKE_BINARY_DIR}/install/zandor @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/zandor DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)

# The desktop entry names the launcher by its full installed name, known only
# when installing (--prefix may differ from the configured prefix).
install(CODE "
  set(launcher \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zandor\")
  if(launcher MATCHES \" \")
    set(launcher \"\\\"\${launcher}\\\"\")
  endif()
  file(READ \"${CMAKE_CURRENT_LIST_DIR}/zandor.desktop.in\" entry)
  string(REPLACE \"@LAUNCHER@\" \"\${launcher}\" entry \"\${entry}\")
  set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/zandor.desktop\")
  message(STATUS \"Installing: \${target}\")
  file(WRITE \"\${target}\" \"\${entry}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")
" COMPONENT window)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
