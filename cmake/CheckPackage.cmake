# The package test: builds the Debian package of this build tree into a
# scratch directory and checks with `dpkg-deb -c` that it holds what an
# installation holds. Run by CTest with -DBUILD_DIR=... -DOUT_DIR=...
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT_DIR}
                RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages ${OUT_DIR}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${packages}")
endif()
execute_process(COMMAND dpkg-deb -c ${packages} RESULT_VARIABLE listed OUTPUT_VARIABLE contents)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
set(expected
  ./usr/bin/zandor
  ./usr/bin/zandor-convert
  ./usr/libexec/zandor/zandor
  ./usr/share/zandor/customer.con
  ./usr/share/zandor/ebctoans.con
  ./usr/share/zandor/hexlog.ini
  ./usr/share/zandor/korbel.hlp
  ./usr/share/zandor/echolot.wav
  ./usr/share/applications/zandor.desktop
  ./usr/share/icons/hicolor/128x128/apps/zandor.png
  ./usr/share/man/man1/zandor-convert.1)
foreach(path IN LISTS expected)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${path} is missing from the package:\n${contents}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -f ${packages} Package Depends OUTPUT_VARIABLE fields)
if(NOT fields MATCHES "Package: zandor" OR NOT fields MATCHES "libqt6")
  message(FATAL_ERROR "package fields:\n${fields}")
endif()
# The desktop entry starts the launcher where the package puts it.
execute_process(COMMAND dpkg-deb --fsys-tarfile ${packages} OUTPUT_FILE ${OUT_DIR}/files.tar)
execute_process(COMMAND tar -xf ${OUT_DIR}/files.tar -C ${OUT_DIR} ./usr/share/applications/zandor.desktop)
file(READ ${OUT_DIR}/usr/share/applications/zandor.desktop entry)
if(NOT entry MATCHES "Exec=/usr/bin/zandor")
  message(FATAL_ERROR "desktop entry:\n${entry}")
endif()
file(REMOVE_RECURSE ${OUT_DIR})
