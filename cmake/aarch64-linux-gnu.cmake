# Cross-building for arm64 on Debian with its cross compiler (g++-aarch64-linux-gnu) and the
# arm64 development packages installed beside the native ones (multiarch); the tests run under
# qemu-user, with the arm64 libraries of this same system. scripts/cross-test arm64 uses it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The arm64 libraries' pkg-config files, not the native ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Spelled out, so that no binfmt registration is needed: the arm64 loader and libraries are
# found under / (multiarch).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)
# GCC's note that passing some structures changed in GCC 10.1 concerns linking with code built by
# GCC 9 or older, which no part of this build is.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
