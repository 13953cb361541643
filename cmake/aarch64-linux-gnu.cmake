# Cross-compiling for 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS and others) with
# Debian's cross compiler (crossbuild-essential-arm64). TUTOR_SYSROOT names the folder
# holding Debian's arm64 libraries the tutor links with (scripts/build-arm64.sh unpacks
# them there); the compiler's own C and C++ libraries come from the toolchain. Programs
# built here run under qemu-aarch64-static, which CMake uses for the tests it runs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TUTOR_CROSS aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TUTOR_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${TUTOR_CROSS}-g++)
set(CMAKE_SYSROOT ${TUTOR_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${TUTOR_CROSS})
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TUTOR_SYSROOT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${TUTOR_SYSROOT})
