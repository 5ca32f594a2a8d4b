# Release builds are hardened as Debian builds its packages: the stack
# protector, FORTIFY, full RELRO with immediate binding, and a position-
# independent executable. The flags come from dpkg-buildflags where it is
# installed, else the same by hand. Optimisation and debug information stay
# CMake's own. FORTIFY needs optimisation, so Debug builds are left as they are.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  return()
endif()

set(KM_HARDENING_COMPILE -fstack-protector-strong -Wformat -Werror=format-security)
set(KM_HARDENING_DEFINES _FORTIFY_SOURCE=2)
set(KM_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)

find_program(KM_DPKG_BUILDFLAGS dpkg-buildflags)
if(KM_DPKG_BUILDFLAGS)
  function(km_buildflags kind out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${KM_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # -O, -g and the prefix maps are the build type's business, not hardening.
    list(FILTER flags EXCLUDE REGEX "^-O|^-g|prefix-map=")
    set(${out} "${flags}" PARENT_SCOPE)
  endfunction()
  km_buildflags(CXXFLAGS compile)
  km_buildflags(CPPFLAGS preprocess)
  km_buildflags(LDFLAGS link)
  if(compile AND preprocess AND link)
    set(KM_HARDENING_COMPILE ${compile})
    set(KM_HARDENING_DEFINES)
    set(KM_HARDENING_COMPILE ${KM_HARDENING_COMPILE} ${preprocess})
    set(KM_HARDENING_LINK ${link})
  endif()
endif()

add_compile_options(${KM_HARDENING_COMPILE})
add_compile_definitions(${KM_HARDENING_DEFINES})
add_link_options(${KM_HARDENING_LINK})

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
