# Cross-compiling for ARM Linux (Debian's arm64, or its 32-bit armhf: Raspberry Pi OS and
# others) with Debian's cross compiler (crossbuild-essential-arm64 or -armhf). TUTOR_CROSS
# is the target's triplet (aarch64-linux-gnu or arm-linux-gnueabihf), TUTOR_SYSROOT the
# folder holding Debian's libraries for it that the tutor links with (scripts/build-arm64.sh
# unpacks them there); the compiler's own C and C++ libraries come from the toolchain.
# Programs built here run under qemu-user, which CMake uses for the tests it runs itself.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${TUTOR_CROSS}")
set(CMAKE_C_COMPILER ${TUTOR_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${TUTOR_CROSS}-g++)
set(CMAKE_SYSROOT ${TUTOR_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${TUTOR_CROSS})
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TUTOR_CROSS TUTOR_SYSROOT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR}-static -L ${TUTOR_SYSROOT})
