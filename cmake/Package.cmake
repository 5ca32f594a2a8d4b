# The Debian package, built by `make deb` (scripts/build_deb.sh) from a
# release tree configured with KM_DEB=ON.
if(NOT KM_DEB)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME km3712)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "the km3712 developers <km3712@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "channel programming of the KM3712 two-way radio")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A technician types, loads and saves the list of the radio's 128 channels,
each with a transmit and a receive frequency in MHz. The program keeps each
direction inside one of the radio's bands (68-88, 146-174, 405-440 or
440-470 MHz), computes the synthesizer words and builds the 32 KB EPROM
image with its test channels. It writes the image as Intel HEX into
KM3712.hex, sends it over a serial line to a device programmer (model 201
or series 22), and prints the channel list.
.
km3712 is the full-screen terminal program, in Dutch, whose screens and
files are those the radios were first programmed with. km3712-tool does the
same work from the command line, for scripts: HEX or binary images for USB
EPROM programmers, checks and checksums of lists and images, reading an
EPROM dump back into a list, and lists to and from CSV.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the monospaced font the print module finds
# through fontconfig. The libraries of the module itself it finds (CPack
# hands it every ELF file of the package).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
