# Install rules: both programs, their man pages, the docs and the bash
# completion of km3712-tool. With KM_DEB (debian/rules) the licence is left
# to the package's copyright file.
include(GNUInstallDirs)

option(KM_DEB "Leave the licence to the Debian package's copyright file" OFF)

set(KM_PROGRAMS km3712 km3712-tool)
install(TARGETS ${KM_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The print program both programs run, where they look for it (libexec/km3712,
# by the full path the build was configured with): a program of the package,
# not one for the user's PATH.
install(TARGETS km3712-print RUNTIME DESTINATION ${KM_PRINT_PROGRAM_SUBDIR})

# Man pages carry the version and date of the build, gzipped as Debian's
# policy wants them (-n: no time stamp, so the same page gives the same bytes).
set(KM_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(KM_MAN_PAGES)
foreach(page ${KM_PROGRAMS})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1.in ${KM_MAN_DIR}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${KM_MAN_DIR}/${page}.1.gz
    COMMAND gzip -9 -n -k -f ${page}.1
    DEPENDS ${KM_MAN_DIR}/${page}.1
    WORKING_DIRECTORY ${KM_MAN_DIR}
    VERBATIM)
  list(APPEND KM_MAN_PAGES ${KM_MAN_DIR}/${page}.1.gz)
endforeach()
add_custom_target(km_man_pages ALL DEPENDS ${KM_MAN_PAGES})
install(FILES ${KM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The package's copyright file says what LICENSE says (debian/copyright).
if(NOT KM_DEB)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

install(FILES ${CMAKE_SOURCE_DIR}/dist/km3712-tool.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME km3712-tool)
