# A build for another of Debian's architectures with Debian's cross compiler
# g++-TRIPLET, against a folder that holds that architecture's -dev packages
# (made by scripts/test_arch.sh), its programs run through qemu-user.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/CrossDebian.cmake -DKM_ARCH=armhf -DKM_SYSROOT=DIR ...
set(_km_arches amd64 arm64 armhf i386 ppc64el s390x mips64el)
set(_km_triplets x86_64-linux-gnu aarch64-linux-gnu arm-linux-gnueabihf i686-linux-gnu
    powerpc64le-linux-gnu s390x-linux-gnu mips64el-linux-gnuabi64)
# Debian's folder name for each architecture's libraries, the compiler's
# name but for i386.
set(_km_multiarch x86_64-linux-gnu aarch64-linux-gnu arm-linux-gnueabihf i386-linux-gnu
    powerpc64le-linux-gnu s390x-linux-gnu mips64el-linux-gnuabi64)
set(_km_qemus x86_64 aarch64 arm i386 ppc64le s390x mips64el)
# Try-compiles read this file again in a project of their own: they need the
# two settings passed on.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KM_ARCH KM_SYSROOT)

list(FIND _km_arches "${KM_ARCH}" _km_at)
if(_km_at LESS 0)
  message(FATAL_ERROR "KM_ARCH: een van ${_km_arches}")
endif()
if(NOT KM_SYSROOT OR NOT IS_DIRECTORY "${KM_SYSROOT}/usr/include")
  message(FATAL_ERROR "KM_SYSROOT: de map met de -dev-pakketten van ${KM_ARCH} (scripts/test_arch.sh maakt die)")
endif()
list(GET _km_triplets ${_km_at} KM_TRIPLET)
list(GET _km_multiarch ${_km_at} _km_libdir)
list(GET _km_qemus ${_km_at} _km_qemu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${_km_qemu})
set(CMAKE_CXX_COMPILER ${KM_TRIPLET}-g++)
set(CMAKE_C_COMPILER ${KM_TRIPLET}-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE ${_km_libdir})
set(CMAKE_SYSROOT "${KM_SYSROOT}")
# Headers and libraries of the target only; programs (the build's own tools)
# of this machine.
set(CMAKE_FIND_ROOT_PATH "${KM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# dpkg-buildflags, where the build asks it, answers for the target.
set(ENV{DEB_HOST_ARCH} ${KM_ARCH})
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KM_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${KM_SYSROOT}/usr/lib/${_km_libdir}/pkgconfig:${KM_SYSROOT}/usr/share/pkgconfig:${KM_SYSROOT}/usr/lib/pkgconfig")
# No binfmt here: every program of the build that a test starts goes
# through the emulator, with the target's own libraries.
set(KM_QEMU ${_km_qemu} CACHE INTERNAL "qemu-user's name for the architecture")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${_km_qemu} -L "${KM_SYSROOT}")
