# Install rules: both programs, their man pages, the docs and the bash
# completion of km3712-tool. With KM_DEB the docs take the layout Debian's
# policy asks of a package (copyright and changelog.gz, no separate licence).
include(GNUInstallDirs)

option(KM_DEB "Install the docs as the Debian package wants them" OFF)

# The date of this version, shown on the man pages and in the changelog.
set(KM_RELEASE_DATE "2026-12-22")

# The changelog wants the date as RFC 2822, weekday and all.
set(_km_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_km_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
function(km_rfc2822_date iso out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
  set(y ${CMAKE_MATCH_1})
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  # Sakamoto's rule: 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR i "${m} - 1")
  list(GET offsets ${i} offset)
  math(EXPR w "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  list(GET _km_weekdays ${w} weekday)
  list(GET _km_months ${i} month)
  string(SUBSTRING "${iso}" 0 4 year)
  string(SUBSTRING "${iso}" 8 2 day)
  set(${out} "${weekday}, ${day} ${month} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()
set(KM_PROGRAMS km3712 km3712-tool)
install(TARGETS ${KM_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The print module, where the programs look for it: bin/../libexec/km3712.
# Loaded with dlopen, so it is no library of the system's and not executable.
install(TARGETS km3712-print LIBRARY DESTINATION ${KM_PRINT_MODULE_SUBDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The build of km3712-tool that can load it, which the static tool's print runs.
install(TARGETS km3712-tool-print RUNTIME DESTINATION ${KM_PRINT_MODULE_SUBDIR})
if(KM_DEB)
  # Stripped as Debian's own packages are: no symbols, no compiler notes.
  foreach(installed ${CMAKE_INSTALL_BINDIR}/km3712 ${CMAKE_INSTALL_BINDIR}/km3712-tool
                    ${KM_PRINT_MODULE_SUBDIR}/km3712-print.so
                    ${KM_PRINT_MODULE_SUBDIR}/km3712-tool-print)
    install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment
      --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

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
if(KM_DEB)
  km_rfc2822_date(${KM_RELEASE_DATE} KM_RELEASE_DATE_RFC2822)
  configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${CMAKE_BINARY_DIR}/dist/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/changelog.gz
    COMMAND gzip -9 -n -k -f changelog
    DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/dist
    VERBATIM)
  add_custom_target(km_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # km3712-tool, a static PIE, names no library; lintian asks that this be said.
  install(FILES ${CMAKE_SOURCE_DIR}/dist/km3712.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME km3712)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

install(FILES ${CMAKE_SOURCE_DIR}/dist/km3712-tool.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME km3712-tool)
