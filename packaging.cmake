# Installing like other software, and the Debian package made from the same
# rules:
#   cmake --install build --prefix P
#   cpack --config build/CPackConfig.cmake -B build/package   (a .deb)
# P/bin holds the three programs, ${LUMO_WINDOW_LIBRARY_DIR} the window's
# library that magview and dosrun open when a window is asked for
# (lib/x86_64-linux-gnu/lumo-magazine on Debian), P/share/man/man1
# their pages, P/share/doc the README, docs/ and the copyright file,
# P/share/applications and P/share/icons the desktop launcher and its icon,
# and ${LUMO_SAMPLE_ISSUE_DIR} the sample issue that magview names when it
# is started outside a magazine directory and copies with --home. The
# directories are set in CMakeLists.txt.
install(TARGETS magview textedition dosrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(LUMO_WINDOW)
  install(TARGETS lumo-window LIBRARY DESTINATION ${LUMO_WINDOW_LIBRARY_DIR})
endif()
foreach(page magview textedition dosrun)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        PATTERN "man" EXCLUDE)
install(FILES ${LUMO_MAGAZINE_DIR}/data.dat ${LUMO_MAGAZINE_DIR}/kvx.com
        DESTINATION ${LUMO_SAMPLE_ISSUE_DIR})

# The desktop's launcher (a build with the window): magview --window
# --home, in ~/lumo-magazine made from the sample issue on the first start;
# its icon; and the Debian copyright file, with the fonts' notices of
# fonts.txt in full.
if(LUMO_WINDOW)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lumo-magazine.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lumo-magazine.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/issue/fonts/fonts.txt font_lines)
set(FONT_NOTICES "")
foreach(line IN LISTS font_lines)
  string(REGEX REPLACE "[ \r]+$" "" line "${line}")
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND FONT_NOTICES " ${line}\n")
endforeach()
string(REGEX REPLACE "\n$" "" FONT_NOTICES "${FONT_NOTICES}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumo-magazine)
set(CPACK_PACKAGE_VENDOR "THE LUMO MAGAZINE")
set(CPACK_PACKAGE_CONTACT "THE LUMO MAGAZINE developers <lumo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "THE LUMO MAGAZINE, issue #1: a disk magazine of 1996 on an emulated PC")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, from dpkg-shlibdeps
set(CPACK_STRIP_FILES ON)
include(CPack)
